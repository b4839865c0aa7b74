// The probe settings: the range they are kept in and their file.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <limits>

#include "machine/probe_settings.h"
#include "support/scoped_env.h"

namespace {

// What a file holds after the plate thickness when the corner plate and the tool keep their defaults.
const std::string kCornerDefaults = "corner_plate_thickness=0\nwall_offset_x=0\nwall_offset_y=0\ntool_diameter=0\n";

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ProbeSettings, SanitisingKeepsThePlateInRangeAndResetsTheTravel) {
    struct Case {
        // The plate thickness is clamped to 0..50, and a NaN or infinity falls back to 10.
        // maxTravel goes back to 100 whatever value it held.
        float in, out;
    } cases[] = {{10, 10},   {0, 0},  {-5, 0}, {0.005f, 0.005f}, {80, 50}, {50, 50}, {2.5f, 2.5f},
                 {std::numeric_limits<float>::quiet_NaN(), 10}, {std::numeric_limits<float>::infinity(), 10},
                 {-std::numeric_limits<float>::infinity(), 10}};
    for (const Case& c : cases) {
        ProbeSettings settings;
        settings.plateThickness = c.in;
        settings.maxTravel = 7;
        sanitizeProbeSettings(settings);
        EXPECT_EQ(settings.plateThickness, c.out) << c.in;
        EXPECT_EQ(settings.maxTravel, 100.0f);
    }
}

TEST(ProbeSettings, FileValuesAreReadAndSanitised) {
    testsupport::TempDir dir;
    struct Case {
        const char* content;
        float plate;
    } cases[] = {
        {"plate_thickness=2.5\n", 2.5f},
        {"plate_thickness=0\n", 0},  // touching the work itself
        {"plate_thickness=-2\n", 0},
        {"plate_thickness=80\n", 50},
        {"plate_thickness=\n", 10},
        {"plate_thickness=thick\n", 10},
        {"plate_thickness=1e60\n", 10},
        {"plate_thickness=nan\n", 10},
        {"plate_thickness=7.5mm\r\n", 7.5f},
        {" plate_thickness=3\n", 10},
        {"other=3\nplate_thickness\n", 10},
        {"", 10},
    };
    for (const Case& c : cases) {
        std::ofstream(dir.file("probe.ini")) << c.content;
        ProbeSettings settings;
        readProbeSettingsFile(dir.file("probe.ini"), settings);
        EXPECT_EQ(settings.plateThickness, c.plate) << c.content;
        EXPECT_EQ(settings.maxTravel, 100.0f);
    }
    ProbeSettings missing;
    // A file that does not exist leaves the default plate of 10.
    readProbeSettingsFile(dir.file("absent.ini"), missing);
    EXPECT_EQ(missing.plateThickness, 10.0f);
}

TEST(ProbeSettings, CornerPlateAndToolAreReadKeptInRangeAndWritten) {
    testsupport::TempDir dir;
    // wall_offset_y of 90 is clamped to 50. A NaN tool diameter becomes 0, unlike a NaN plate,
    // which becomes 10.
    std::ofstream(dir.file("probe.ini")) << "corner_plate_thickness=2.5\r\nwall_offset_x=-1.25\nwall_offset_y=90\n"
                                            "tool_diameter=nan\nplate_thickness=4\n";
    ProbeSettings settings;
    settings.toolDiameter = 3;
    readProbeSettingsFile(dir.file("probe.ini"), settings);
    EXPECT_EQ(settings.plateThickness, 4.0f);
    EXPECT_EQ(settings.cornerPlateThickness, 2.5f);
    EXPECT_EQ(settings.wallOffsetX, -1.25f);
    EXPECT_EQ(settings.wallOffsetY, 50.0f);
    EXPECT_EQ(settings.toolDiameter, 0.0f) << "not a number: 0, not the value held";
    settings.toolDiameter = -2;
    // Writing uses a fixed key order and clamps the negative tool diameter to 0.
    writeProbeSettingsFile(dir.file("out.ini"), settings);
    EXPECT_EQ(readAll(dir.file("out.ini")),
              "plate_thickness=4\ncorner_plate_thickness=2.5\nwall_offset_x=-1.25\nwall_offset_y=50\ntool_diameter=0\n");
}

TEST(ProbeSettings, SavingSanitisesAndWritesTheFile) {
    testsupport::TempDir dir;
    const std::string path = dir.file("nested/folder/probe.ini");
    ProbeSettings settings;
    settings.plateThickness = -1;
    // Writing sanitises the struct itself, so -1 becomes 0 in settings. Missing parent folders are
    // created.
    writeProbeSettingsFile(path, settings);
    EXPECT_EQ(settings.plateThickness, 0.0f);
    EXPECT_EQ(readAll(path), "plate_thickness=0\n" + kCornerDefaults);

    settings.plateThickness = 2.5f;
    writeProbeSettingsFile(path, settings);
    EXPECT_EQ(readAll(path), "plate_thickness=2.5\n" + kCornerDefaults);

    settings.plateThickness = 80;
    // 80 is clamped to 50 before it is written, so the file reads back as 50.
    writeProbeSettingsFile(path, settings);
    ProbeSettings reread;
    readProbeSettingsFile(path, reread);
    EXPECT_EQ(reread.plateThickness, 50.0f);
}

TEST(ProbeSettings, RunSettingsAreReadOnceAndSavedToTheDataFolder) {
    testsupport::TempDir dir;
    // APPDATA is redirected so the run's settings file lands under the temporary folder.
    testsupport::ScopedEnv appData("APPDATA", dir.path().string());
    const std::string path = (dir.path() / "Talvik" / "probe_settings.ini").string();
    // probeSettings() returns the same object on each call, so these assignments change the run's
    // settings.
    probeSettings().plateThickness = 0;
    saveProbeSettings();
    EXPECT_EQ(probeSettings().plateThickness, 0.0f) << "a plate of 0 is kept";
    EXPECT_EQ(readAll(path), "plate_thickness=0\n" + kCornerDefaults);

    loadProbeSettings();
    EXPECT_EQ(probeSettings().plateThickness, 0.0f);
    std::ofstream(path) << "plate_thickness=3\n";
    probeSettings().plateThickness = 70;
    loadProbeSettings();  // not read again, only sanitised
    EXPECT_EQ(probeSettings().plateThickness, 50.0f);
}

}  // namespace
