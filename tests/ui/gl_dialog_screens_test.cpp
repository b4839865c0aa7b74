// Pictures of the dialogs through the real OpenGL back end under Xvfb: the configuration table with an
// invalid and a changed value, the diagnosis after a success and with the port held by another program,
// and the update dialog with its result; the configuration dialog also in German, its longest labels.
#include <gtest/gtest.h>

#include "config_fixture.h"
#include "consent/update_check.h"
#include "diagnosis_fixture.h"
#include "gl_screen.h"
#include "support/holding_process.h"

namespace {

using uitest::GlScreen;

class GlConfigDialog : public uitest::ConfigScreen {};

TEST_F(GlConfigDialog, WithAnInvalidAndAChangedValue) {
    GlScreen screen;
    ASSERT_TRUE(screen.ok());
    openWithSettings();
    typeInto(1, "30");
    typeInto(2, "x");
    scrollTo(0);
    for (const Language language : {1, 2}) {
        setLanguage(language);
        bench.frames(3);
        ASSERT_TRUE(screen.save(uitest::screenshotPath("dialog_config_" + std::to_string(language))));
    }
    setLanguage(1);
    typeInto(2, "0");
    bench.click("config_write");
    bench.frames(2);
    ASSERT_TRUE(screen.save(uitest::screenshotPath("dialog_config_write_confirm")));
    bench.click("config_write_cancel");
}

class GlDiagnosisDialog : public uitest::DiagnosisScreen {};

TEST_F(GlDiagnosisDialog, AfterASuccessAndWithThePortHeld) {
    GlScreen screen;
    ASSERT_TRUE(screen.ok());
    diagnose();
    ASSERT_TRUE(bench.has("diagnosis_connect_now"));
    ASSERT_TRUE(screen.save(uitest::screenshotPath("dialog_diagnosis_success")));
    closeDialog();

    testsupport::HoldingProcess holder(grbl.devicePath());
    ASSERT_TRUE(testsupport::waitUntil([&] { return holder.holding(); }));
    diagnose();
    ASSERT_TRUE(bench.has("diagnosis_retry"));
    ASSERT_TRUE(screen.save(uitest::screenshotPath("dialog_diagnosis_port_in_use")));
}

class GlUpdateDialog : public uitest::StudioTest {};

TEST_F(GlUpdateDialog, AfterTheCheck) {
    GlScreen screen;
    ASSERT_TRUE(screen.ok());
    updateState() = UpdateState{};
    bench.click("##studio_update");
    bench.click("dialog_check_update");
    bench.frames(3);
    ASSERT_TRUE(screen.save(uitest::screenshotPath("dialog_update")));
    bench.click("close_update_dialog");
    updateState() = UpdateState{};
}

}  // namespace
