// The console line that says what the controller is, once its build information is in and answered
// (a family's own mark may follow the options line): the family, the version, the receive buffer the
// stream fills and the link it is reached over.
#include "grbl/cnc_controller.h"

#include "app/i18n.h"

void CncController::logControllerEnvironment() {
    if (environmentLogged || !firmwareInfo.optionsSeen || firmwareInfo.versionMajor < 0 || !inFlight.empty()) return;
    environmentLogged = true;
    const char* family = firmwareFamilyName(firmwareInfo.family);
    const std::string name = std::string(*family != '\0' ? family : "GRBL") + " " +
                             std::to_string(firmwareInfo.versionMajor) + "." + std::to_string(firmwareInfo.versionMinor);
    std::string text = tr("log.controller_environment");
    auto put = [&text](const std::string& value) {
        const std::size_t at = text.find("%s");
        if (at != std::string::npos) text.replace(at, 2, value);
    };
    put(name);
    put(std::to_string(receiveWindowBytes()));
    put(linkDescription);
    logReceived(text);
}
