// Pictures of the Studio screen through the real OpenGL back end under Xvfb, in each language:
// connected to a virtual controller with a program loaded.
#include <gtest/gtest.h>

#include "gl_screen.h"
#include "studio_fixture.h"

namespace {

using uitest::GlScreen;

class GlStudioScreens : public uitest::StudioTest {};

TEST_F(GlStudioScreens, ConnectedWithAProgramInEachLanguage) {
    GlScreen screen;
    ASSERT_TRUE(screen.ok());
    ASSERT_TRUE(connectThroughScreen());
    std::string program;
    for (int i = 0; i < 400; ++i) program += "G1 X" + std::to_string(i % 40) + " Y" + std::to_string(i / 40) + " F1200\n";
    ASSERT_TRUE(openProgramFile(controller, writeProgram("panel.nc", program), recentFiles()));
    for (int i = 0; i < languageCount(); ++i) {
        setLanguage(languageAt(i));
        bench.frames(3);
        ASSERT_TRUE(screen.save(uitest::screenshotPath("studio_" + std::to_string(i))));
    }
}

}  // namespace
