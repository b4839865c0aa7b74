/*
 * Builds the translated step detail and summary for a network connection that failed, or that
 * reached something other than GRBL. fill substitutes values into a translated template, and
 * connectVerdict picks the pair of keys by the kind of failure. notAControllerVerdict tells
 * silence apart from a foreign answer and quotes a short printable excerpt of that answer.
 */
#include "serial/network_findings.h"

#include "app/i18n.h"

namespace {

// The key's text with each "%s" replaced in turn by the next value.
std::string fill(const char* key, std::initializer_list<std::string> values) {
    std::string text = tr(key);
    std::size_t from = 0;
    for (const std::string& value : values) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, value);
        // Searching resumes after the inserted value, so a value that holds "%s" is not filled
        // again; extra values are dropped and extra placeholders stay.
        from = at + value.size();
    }
    return text;
}

}  // namespace

NetworkVerdict connectVerdict(serial::ConnectFailure failure, const serial::NetworkAddress& address,
                              const std::string& cause) {
    // Example: host "::1" and port 23 give "[::1]:23".
    const std::string name = serial::formatNetworkAddress(address);
    switch (failure) {
    case serial::ConnectFailure::NameNotFound:
        // A failed lookup names the host alone, since no port was involved yet.
        return {fill("diag.net_name_not_found", {address.host}), fill("diag.summary_net_name_not_found", {address.host})};
    case serial::ConnectFailure::Refused:
        return {fill("diag.net_refused", {name}),
                fill("diag.summary_net_refused", {address.host, std::to_string(address.port)})};
    case serial::ConnectFailure::TimedOut:
    case serial::ConnectFailure::Unreachable:
        return {fill("diag.net_timed_out", {name}), fill("diag.summary_net_timed_out", {address.host})};
    case serial::ConnectFailure::Abandoned:
    // Abandoned and Other fall through to the generic texts, which quote the underlying cause.
    case serial::ConnectFailure::Other: break;
    }
    return {fill("diag.net_connect_failed", {name}), fill("diag.summary_net_connect_failed", {cause})};
}

NetworkVerdict notAControllerVerdict(const serial::NetworkAddress& address, const std::string& received) {
    const std::string name = serial::formatNetworkAddress(address);
    // An empty text is taken to mean that nothing answered at all.
    if (received.empty()) return {tr("diag.device_not_responding"), fill("diag.summary_net_silent", {name})};
    return {fill("diag.net_not_grbl", {receivedExcerpt(received)}),
            fill("diag.summary_net_not_grbl", {std::to_string(address.port)})};
}

std::string receivedExcerpt(const std::string& received) {
    std::string excerpt;
    for (const char c : received) {
        // A newline ends the excerpt only after something was collected, so leading line ends are
        // skipped: "\r\nfoo\r\n" gives "foo".
        if (c == '\n' && !excerpt.empty()) break;
        if (c >= 0x20 && c < 0x7f) excerpt += c;
        if (excerpt.size() >= 40) break;
    }
    return excerpt;
}
