// Network controllers in the connection card: a typed host:port joins the port list (kept as a recent
// host), a mistyped one says why; the diagnosis of a host that refuses; their screens in five languages.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/data_directory.h"
#include "diagnosis_fixture.h"
#include "gl_screen.h"
#include "grbl/loopback_server.h"
#include "serial/network_findings.h"
#include "support/scoped_env.h"

namespace {

std::filesystem::path privateDataFolder() {
    // The process id in the name keeps concurrent test processes from sharing the folder; it is
    // created if missing.
    const auto folder = std::filesystem::temp_directory_path() / ("brovane_network_ui_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

class NetworkPorts : public uitest::DiagnosisScreen {
protected:
    // The folder is removed in the destructor's body, before the members are destroyed, so it goes
    // while the APPDATA override is still in place.
    ~NetworkPorts() override { std::filesystem::remove_all(dataFolder); }

    // Opens the port list and adds what is typed into its empty network field.
    void addTyped(const std::string& typed) {
        studioState().networkAddress.fill('\0');  // a refused text stays in the field for mending
        bench.click("##StudioPort");
        bench.click("##StudioNetworkAddress");
        bench.type(typed);
        bench.click("studio_add_network");
        bench.frames(2);
    }

    std::string selected() const {
        // Gives "" when selectedPort is out of range, such as -1 after portIndex finds nothing.
        return selectedPort >= 0 && selectedPort < static_cast<int>(portNames.size()) ? portNames[static_cast<std::size_t>(selectedPort)] : "";
    }

    std::filesystem::path dataFolder = privateDataFolder();
    // Declared after dataFolder, so the folder exists and its path is known when APPDATA is
    // pointed at it.
    testsupport::ScopedEnv appData{"APPDATA", dataFolder.string()};
};

TEST_F(NetworkPorts, ATypedAddressIsListedSelectedAndRemembered) {
    const auto portWidth = [&] { return bench.find("##StudioPort")->max.x - bench.find("##StudioPort")->min.x; };
    ASSERT_TRUE(bench.has("##StudioBaud")) << "a serial port has a baud rate";
    const float serialWidth = portWidth();
    // A host without a port is refused with the needs-port message and leaves the list open;
    // Escape then closes it.
    addTyped("192.168.1.20");
    ASSERT_TRUE(bench.has("studio_network_problem"));
    EXPECT_EQ(bench.find("studio_network_problem")->label, tr("network.needs_port"));
    EXPECT_EQ(selected(), grbl.devicePath()) << "a refused entry changes nothing";
    bench.key(ImGuiKey_Escape);
    bench.frames(2);

    // The scheme is dropped from the listed name, while the brackets of the IPv6 host are kept.
    addTyped("tcp://[::1]:2323");
    EXPECT_FALSE(bench.has("##StudioNetworkAddress")) << "the list closes after adding";
    EXPECT_EQ(selected(), "[::1]:2323");
    bench.frames(2);
    EXPECT_FALSE(bench.has("##StudioBaud")) << "a network controller has none";
    // Without the baud combo the port box takes the row's room, more than 1.5 times its serial
    // width.
    EXPECT_GT(portWidth(), serialWidth * 1.5f) << "the host takes the baud rate's room";
    EXPECT_GE(portWidth(), bench.find("studio_connect")->max.x - bench.find("studio_connect")->min.x)
        << "as wide as the card's row";
    const std::optional<ConnectArguments> arguments = selectedConnectArguments();
    ASSERT_TRUE(arguments.has_value());
    EXPECT_EQ(arguments->port, "[::1]:2323");
    std::ifstream saved(recentHostsPath());
    std::stringstream text;
    text << saved.rdbuf();
    // The recent-hosts file holds the host under the key host1.
    EXPECT_NE(text.str().find("host1=[::1]:2323"), std::string::npos) << recentHostsPath();

    // The serial ports stay in the list, and a refresh keeps the remembered host.
    refreshPortList(true);
    EXPECT_NE(portIndex(grbl.devicePath()), -1);
    EXPECT_EQ(selected(), "[::1]:2323");
}

TEST_F(NetworkPorts, DiagnosingAHostThatRefusesNamesItAndAdvises) {
    const std::string address = testsupport::LoopbackServer::closedAddress();
    addTyped(address);
    ASSERT_EQ(selected(), address);
    const DiagnosisSnapshot result = diagnose();
    EXPECT_FALSE(result.success);
    // steps[1] is the step the screen shows as "diagnosis_step_2_detail", so the screen numbers
    // its steps from one.
    EXPECT_EQ(result.steps[1].status, DiagStepStatus::Failed);
    EXPECT_EQ(result.summary,
              connectVerdict(serial::ConnectFailure::Refused, *serial::parseNetworkAddress(address), "").summary);
    EXPECT_EQ(bench.find("diagnosis_step_2_detail")->label, formatMessage("diag.net_refused", address));
    ASSERT_TRUE(bench.has("diagnosis_retry"));
    EXPECT_TRUE(uitest::layoutProblems(bench.items()).empty());
}

class GlNetworkPorts : public NetworkPorts {};

TEST_F(GlNetworkPorts, PortListAndRefusedHostInFiveLanguages) {
    uitest::GlScreen screen;
    ASSERT_TRUE(screen.ok());
    const std::string address = testsupport::LoopbackServer::closedAddress();
    for (Language language = 0; language < 5; ++language) {
        setLanguage(language);
        // Per language, the refused host is accepted because it has a port, and "cnc.local" is
        // refused for lacking one, so the problem text shows for the screenshot.
        addTyped(address);
        addTyped("cnc.local");
        ASSERT_TRUE(bench.has("studio_network_problem"));
        for (const std::string& problem : uitest::layoutProblems(bench.items())) ADD_FAILURE() << language << ": " << problem;
        ASSERT_TRUE(screen.save(uitest::screenshotPath("network_port_list_" + std::to_string(language))));
        bench.key(ImGuiKey_Escape);
        bench.frames(2);
        // The host is selected directly for the diagnosis, as the list was closed with Escape.
        selectedPort = portIndex(address);
        diagnose();
        for (const std::string& problem : uitest::layoutProblems(bench.items())) ADD_FAILURE() << language << ": " << problem;
        ASSERT_TRUE(screen.save(uitest::screenshotPath("network_diagnosis_refused_" + std::to_string(language))));
        closeDialog();
        // The problem text is cleared so the next language starts without it.
        studioState().networkProblem = "";
    }
}

}  // namespace
