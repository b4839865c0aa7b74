// The serial diagnosis through the Studio screen against virtual controllers on pseudo-terminals: one
// table of situations, each with the steps, the summary and the button it ends with; Connect Now
// connects the client; and the dialog's labels in every language.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include "diagnosis_fixture.h"
#include "support/holding_process.h"
#include "ui/dialog_room.h"

namespace {

using Status = DiagStepStatus;
using uitest::DiagnosisScreen;
using uitest::machineAt;

// What one situation brings: a controller of its own, another program holding a port.
struct Scene {
    // Set only by cases that need a controller other than the fixture's grbl, such as one at 9600.
    std::unique_ptr<vgrbl::VirtualGrbl> machine;
    // Holds the port open from another process, so the diagnosis finds the port in use.
    std::unique_ptr<testsupport::HoldingProcess> holder;
    // Filled in by the case's arrange step, because device paths exist only after the controllers
    // are created.
    std::string port;  // the port the diagnosis should end on
};

// Declared ahead because the case's arrange function takes the fixture.
class DiagnosisTable;

struct DiagnosisCase {
    const char* name;
    std::function<void(DiagnosisTable&, Scene&)> arrange;
    // The expected status of each of the four diagnosis steps, in order.
    std::array<Status, 4> steps;
    int baud;  // the rate Connect Now uses; 0 when the run fails
    // Built from the scene after arrange, since some summaries contain the port path.
    std::function<std::string(const Scene&)> summary;
};

// The using lines make the fixture's protected members reachable from the case lambdas, which only
// get a reference to it.
class DiagnosisTable : public DiagnosisScreen, public ::testing::WithParamInterface<DiagnosisCase> {
public:
    using DiagnosisScreen::registerOnly;
    using DiagnosisScreen::sysfs;
    using StudioTest::grbl;
};

// Turns the translation into a std::string so it can be compared with the summary.
std::string text(const char* key) { return tr(key); }

const DiagnosisCase kCases[] = {
    {"NoPorts", [](DiagnosisTable& t, Scene&) { t.registerOnly(""); },
     {Status::Failed, Status::Pending, Status::Pending, Status::Pending}, 0,
     [](const Scene&) { return text("diag.summary_no_usb"); }},
    {"NoPortsButAnAdapterWithoutItsDriver",
     [](DiagnosisTable& t, Scene&) {
         // An empty name leaves no port registered, so step 1 fails.
         t.registerOnly("");
         // A USB device with the IDs given and interface 0, but no serial port; the summary is
         // expected to name the missing driver and the module to load.
         t.sysfs.usbInterface(t.sysfs.usbDevice("1-1", "1a86", "7523"), 0);
     },
     {Status::Failed, Status::Pending, Status::Pending, Status::Pending}, 0,
     [](const Scene&) {
         return formatMessage("diag.missing_driver", "CH340") + "\n" + formatMessage("diag.driver_module", "sudo modprobe ch341");
     }},
    {"ControllerAt115200", [](DiagnosisTable& t, Scene& s) { s.port = t.grbl.devicePath(); },
     {Status::Done, Status::Done, Status::Done, Status::Done}, 115200,
     [](const Scene&) { return text("diag.summary_success"); }},
    {"ControllerAt9600AfterTheGarbledTry",
     [](DiagnosisTable& t, Scene& s) {
         // A second controller at 9600, registered as the only port, so the diagnosis must find it
         // at that speed.
         s.machine = std::make_unique<vgrbl::VirtualGrbl>(machineAt(9600));
         s.port = s.machine->devicePath();
         t.registerOnly(s.port);
     },
     {Status::Done, Status::Done, Status::Done, Status::Done}, 9600,
     [](const Scene&) { return text("diag.summary_success"); }},
    {"PortHeldByAnotherProgram",
     [](DiagnosisTable& t, Scene& s) {
         // No extra controller: the fixture's port is held by another process, so step 3 fails and
         // step 4 stays Pending.
         s.port = t.grbl.devicePath();
         s.holder = std::make_unique<testsupport::HoldingProcess>(s.port);
         ASSERT_TRUE(testsupport::waitUntil([&] { return s.holder->holding(); }));
     },
     {Status::Done, Status::Done, Status::Failed, Status::Pending}, 0,
     [](const Scene& s) {
         // The summary names the port and the holding program, "sleep".
         return formatMessage("diag.summary_port_in_use", s.port) + "\n" + formatMessage("diag.port_holder", "sleep");
     }},
    {"RegisteredPortThatAnswersNothing",
     [](DiagnosisTable& t, Scene& s) {
         s.port = t.grbl.devicePath();
         // The port is found and opened, but nothing answers, so step 4 fails.
         t.grbl.setUnresponsive(true);
     },
     {Status::Done, Status::Done, Status::Done, Status::Failed}, 0,
     [](const Scene&) { return text("diag.summary_only_system_ports"); }},
};

TEST_P(DiagnosisTable, StepsSummaryAndButtonMatchTheSituation) {
    const DiagnosisCase& c = GetParam();
    Scene scene;
    // arrange runs first, because the holder and the extra controller must exist before the
    // diagnosis starts.
    c.arrange(*this, scene);
    const DiagnosisSnapshot result = diagnose();

    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(result.steps[i].status, c.steps[i]) << "step " << i + 1 << ": " << result.steps[i].detail;
    EXPECT_EQ(result.summary, c.summary(scene));
    EXPECT_EQ(label("diagnosis_summary"), result.summary);
    // A run counts as a success exactly when the case expects a baud rate.
    EXPECT_EQ(result.success, c.baud != 0);
    EXPECT_TRUE(bench.has("diagnosis_close"));
    // A failed run offers Retry and no Connect Now, and it never connects.
    if (c.baud == 0) {
        EXPECT_TRUE(bench.has("diagnosis_retry"));
        EXPECT_FALSE(bench.has("diagnosis_connect_now"));
        EXPECT_FALSE(controller.isConnected());
        return;
    }
    EXPECT_FALSE(bench.has("diagnosis_retry"));
    EXPECT_EQ(result.port, scene.port);
    EXPECT_EQ(result.baud, c.baud);
    const std::string rate = "  " + std::to_string(c.baud);
    // The detail of step 4 ends with two spaces and the rate found, for example "  9600".
    EXPECT_EQ(label("diagnosis_step_4_detail").substr(label("diagnosis_step_4_detail").size() - rate.size()), rate);

    bench.click("diagnosis_connect_now");
    ASSERT_TRUE(bench.framesUntil([&] { return controller.isReadyIdle(); }));
    EXPECT_FALSE(bench.has("diagnosis_summary")) << "the dialog closed";
    // selectedPort and selectedBaud index portNames and baudRates, so Connect Now chose the port
    // and rate that were found.
    ASSERT_GE(selectedPort, 0);
    EXPECT_EQ(portNames[static_cast<std::size_t>(selectedPort)], scene.port);
    EXPECT_EQ(baudRates[static_cast<std::size_t>(selectedBaud)], std::to_string(c.baud));
    // Disconnects so the next case starts without a connection.
    controller.disconnect();
}

// Each case's name becomes the name of its test.
INSTANTIATE_TEST_SUITE_P(Situations, DiagnosisTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<DiagnosisCase>& info) { return std::string(info.param.name); });

TEST_F(DiagnosisScreen, ProgressShowsWhileRunningAndRetryRunsAgain) {
    grbl.setUnresponsive(true);
    bench.click("studio_diagnose");
    // Waits until the fourth step runs, so its detail can be read while the controller stays
    // silent.
    ASSERT_TRUE(bench.framesUntil([&] { return controller.diagnosisSnapshot().steps[3].status == Status::Running; }));
    bench.frame();
    EXPECT_EQ(label("diagnosis_step_4_detail"), "Baudrate 115200 waiting for response...");
    // While a run is in progress, not even Close is drawn.
    EXPECT_FALSE(bench.has("diagnosis_close")) << "no buttons while a run is in progress";
    ASSERT_TRUE(bench.framesUntil([] { return controller.diagnosisSnapshot().finished; }, 10.0));
    bench.frame();

    grbl.setUnresponsive(false);
    // With the controller answering again, Retry runs the whole diagnosis once more and succeeds.
    bench.click("diagnosis_retry");
    ASSERT_TRUE(bench.framesUntil([] { return controller.diagnosisSnapshot().finished; }, 10.0));
    bench.frame();
    EXPECT_TRUE(controller.diagnosisSnapshot().success);
    EXPECT_TRUE(bench.has("diagnosis_connect_now"));
}

// Another dialog opened over the screen takes the diagnosis dialog's place; the next Diagnose shows it again.
TEST_F(DiagnosisScreen, ShowsAgainAfterAnotherDialogTookItsPlace) {
    diagnose();
    ASSERT_TRUE(bench.has("diagnosis_summary"));
    // For one frame the draw opens another modal over the screen, and in the next frame it closes
    // it.
    bool intrude = true;
    bench.setDraw([&] {
        MainLayout();
        if (intrude) ImGui::OpenPopup("another dialog");
        if (ImGui::BeginPopupModal("another dialog")) {
            if (!intrude) ImGui::CloseCurrentPopup();  // and the user closes it again
            ImGui::EndPopup();
        }
        intrude = false;
    });
    bench.frames(2);
    bench.setDraw(MainLayout);
    // The diagnosis dialog is no longer shown after the other modal took its place.
    EXPECT_FALSE(bench.has("diagnosis_summary"));

    diagnose();
    // A new Diagnose brings the dialog back with its result.
    EXPECT_TRUE(bench.has("diagnosis_summary")) << "Diagnose ran but showed nothing";
    EXPECT_TRUE(bench.has("diagnosis_connect_now"));
}

// What the dialogs remember of the window size belongs to one interface: another one (each test bench
// is its own) changing size in the frame this one draws next must not move the open dialog from under
// the mouse.
TEST_F(DiagnosisScreen, AnotherInterfaceChangingSizeLeavesTheOpenDialogInPlace) {
    diagnose();
    // Switching the current ImGui context to the bench is needed before reading its frame count,
    // and leaves that context current.
    const auto frameOf = [](const uitest::UiBench& b) {
        ImGui::SetCurrentContext(b.context());
        return ImGui::GetFrameCount();
    };
    ASSERT_TRUE(bench.has("diagnosis_close"));
    const ImVec2 before = bench.find("diagnosis_close")->min;
    // The frame number the test bench will draw next.
    const int next = frameOf(bench) + 1;

    uitest::UiBench other([] {
        keepNextDialogInWindow();
        ImGui::Begin("another window");
        ImGui::End();
    });
    while (frameOf(other) < next - 1) other.frame();
    other.setDisplay(1280.0f, 720.0f);
    other.frame();
    // The other bench has now drawn frame next with its new size.
    ASSERT_EQ(frameOf(other), next);

    bench.frame();
    ASSERT_TRUE(bench.has("diagnosis_close"));
    // The Close button has not moved, even though the other interface drew the same frame number
    // at a new size.
    EXPECT_EQ(bench.find("diagnosis_close")->min.x, before.x);
    EXPECT_EQ(bench.find("diagnosis_close")->min.y, before.y);
    bench.click("diagnosis_close");  // while `other` still lets the bench record its items
    bench.frame();
    EXPECT_FALSE(bench.has("diagnosis_summary")) << "the click on Close landed";
}

TEST_F(DiagnosisScreen, LabelsFitInEveryLanguage) {
    // The labels are checked twice: once with the port answering and once with it held by another
    // process, since the two runs end with different texts.
    for (const bool held : {false, true}) {
        std::unique_ptr<testsupport::HoldingProcess> holder;
        if (held) {
            holder = std::make_unique<testsupport::HoldingProcess>(grbl.devicePath());
            ASSERT_TRUE(testsupport::waitUntil([&] { return holder->holding(); }));
        }
        for (int i = 0; i < languageCount(); ++i) {
            setLanguage(languageAt(i));
            SCOPED_TRACE(std::string(held ? "port in use, " : "answering, ") + languageName(languageAt(i)));
            diagnose();
            for (const std::string& problem : uitest::layoutProblems(bench.items())) ADD_FAILURE() << problem;
            for (int step = 1; step <= 4; ++step) {
                const RecordedItem* title = bench.find("diagnosis_step_" + std::to_string(step) + "_title");
                const RecordedItem* detail = bench.find("diagnosis_step_" + std::to_string(step) + "_detail");
                ASSERT_NE(title, nullptr);
                // A step that did not run may have no detail, so only the present ones are
                // checked.
                if (detail != nullptr) {
                    // The title must end before the detail starts on the same row.
                    EXPECT_LT(title->max.x, detail->min.x) << title->label << " runs into " << detail->label;
                }
            }
            // The dialog is closed so the next diagnose opens it fresh in the next language.
            closeDialog();
        }
        // Language 1 is restored after each pass; the holder leaves scope at the end of the pass
        // and frees the port.
        setLanguage(1);
    }
}

}  // namespace
