/*
 * Turns what a connection diagnosis saw into verdicts. Substring tests on the received text decide
 * whether a banner or an answer arrived, and controllerIdentity trims the banner to a short name.
 * An errno from a failed open is sorted into one of three problems, and portOpenVerdict builds the
 * translated step detail and summary for it. accessRuleInstalled probes three udev rule folders
 * under a given root so that the advice for a missing permission can differ.
 */
#include "serial/diagnosis_findings.h"

#include <cerrno>
#include <filesystem>

#include "app/i18n.h"

bool bannerReceived(const std::string& received) {
    return received.find("Grbl") != std::string::npos || received.find("GRBL") != std::string::npos;
}

bool answerReceived(const std::string& received) {
    // "ok" is matched anywhere in the text, so it also counts when it sits inside other words.
    return received.find('<') != std::string::npos || received.find("ok") != std::string::npos;
}

std::string controllerIdentity(const std::string& received) {
    const std::size_t at = received.find("Grbl ");
    if (at == std::string::npos) return "GRBL";
    // When no newline follows, find returns npos and npos minus at wraps to a huge count, so
    // substr takes the rest of the text.
    std::string identity = received.substr(at, received.find('\n', at) - at);
    // The banner's help hint ("['$' for help]") is not part of the name; cut, it read as garbage.
    const std::size_t hint = identity.find(" [");
    if (hint != std::string::npos) identity.resize(hint);
    // Example: "Grbl 1.1h ['$' for help]" is cut at " [" to "Grbl 1.1h", then to 20 characters at
    // most.
    if (identity.size() > 20) identity.resize(20);
    while (!identity.empty() && identity.back() == '\r') identity.pop_back();
    return identity;
}

PortOpenProblem classifyPortOpenError(int errorNumber) {
    switch (errorNumber) {
        case EACCES:
        case EPERM: return PortOpenProblem::NoPermission;
        case ENOENT:
        case ENODEV:
        case ENXIO:
        case ENOTTY: return PortOpenProblem::CannotOpen;
        // Every other errno, EBUSY included, is read as the port being in use.
        default: return PortOpenProblem::InUse;
    }
}

bool accessRuleInstalled(const std::string& systemRoot) {
    for (const char* folder : {"usr/lib/udev/rules.d", "lib/udev/rules.d", "etc/udev/rules.d"}) {
        // With the error_code overload, an unreadable folder counts as having no rule instead of
        // throwing.
        std::error_code error;
        if (std::filesystem::is_regular_file(std::filesystem::path(systemRoot) / folder / kAccessRuleName, error)) return true;
    }
    return false;
}

PortOpenVerdict portOpenVerdict(PortOpenProblem problem, const std::string& port, const std::vector<std::string>& holders,
                                bool accessRuleInstalled) {
    switch (problem) {
        case PortOpenProblem::NoPermission:
            return {formatMessage("diag.port_no_permission", port),
                    formatMessage(accessRuleInstalled ? "diag.summary_no_permission_rule" : "diag.summary_no_permission", port)};
        case PortOpenProblem::CannotOpen:
            return {formatMessage("diag.port_cannot_open", port), formatMessage("diag.summary_cannot_open", port)};
        case PortOpenProblem::InUse: break;
    }
    // Only InUse reaches this point; the other two problems returned above.
    std::string summary = formatMessage("diag.summary_port_in_use", port);
    if (!holders.empty()) {
        std::string names;
        // Example: holders {"screen", "minicom"} give "screen, minicom".
        for (const std::string& name : holders) names += (names.empty() ? "" : ", ") + name;
        summary += "\n" + formatMessage("diag.port_holder", names);
    }
    return {formatMessage("diag.port_in_use", port), summary};
}
