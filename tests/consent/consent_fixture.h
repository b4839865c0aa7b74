// A test fixture for the consent subsystem: APPDATA in a fresh temporary folder and clean global state.
#pragma once

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>

#include "app/i18n.h"
#include "consent/background_tasks.h"
#include "consent/environment_report.h"
#include "consent/privacy_state.h"
#include "consent/update_check.h"
#include "consent/url_opener.h"
#include "support/scoped_env.h"

// Each test gets a fresh temporary folder with APPDATA pointing at it, and the globals are reset
// on both construction and destruction, so no state from one test reaches the next.
class ConsentTest : public ::testing::Test {
protected:
    // The fixed OpenGL 3.0.0, non-software renderer is what the expected signatures and documents
    // in the tests assume, such as a signature ending in ":OpenGL:3.0.0:0".
    ConsentTest() {
        resetGlobals();
        setRendererInfo("OpenGL", "3.0.0", false);
    }
    // Clearing the renderer info here undoes the constructor's setting, so code outside this
    // fixture starts from empty renderer info.
    ~ConsentTest() override {
        resetGlobals();
        setRendererInfo("", "", false);
    }

    // The pending document and the consent record live in this one folder under APPDATA, and the
    // file helpers below derive their paths from it.
    std::filesystem::path dataFolder() const { return temp.path() / "Talvik"; }
    std::string privacyFile() const { return (dataFolder() / "privacy_state.ini").string(); }
    std::string pendingFile() const { return (dataFolder() / "pending_environment.json").string(); }

    // Parent folders are created first so a test can plant a consent file before the code under
    // test has made the data folder; binary mode keeps "\r\n" line ends exactly as given.
    void writeFile(const std::string& path, const std::string& content) const {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool exists(const std::string& path) { return std::filesystem::exists(path); }

    testsupport::TempDir temp;
    // The data folder is derived from temp.path(), so temp must be constructed first; declaring
    // temp earlier guarantees that, and it also restores APPDATA before the folder goes away.
    testsupport::ScopedEnv appData{"APPDATA", temp.path().string()};

private:
    // Language 1 maps to "en-US" through uiLanguageCode, which the expected documents assume.
    static void resetGlobals() {
        setLanguage(1);
        privacyState() = PrivacyState{};
        currentEnvironment() = EnvironmentReport{};
        deliverySignature().clear();
        updateState() = UpdateState{};
        backgroundTasks() = BackgroundTasks{};
        setUrlOpener(launchWithXdgOpen);
    }
};
