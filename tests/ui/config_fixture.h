// The configuration dialog under test: a Studio screen whose dialog starts empty, with helpers that
// open it connected, scroll the table and type into a value cell like a person.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>

#include "studio_fixture.h"
#include "ui/dialogs/config_dialog_state.h"

namespace uitest {

class ConfigScreen : public uitest::StudioTest {
protected:
    ConfigScreen() { configDialog() = ConfigDialog{}; }
    ~ConfigScreen() override {
        if (bench.has("config_close")) {
            bench.click("config_close");
            if (bench.has("config_discard_confirm")) bench.click("config_discard_confirm");
        }
        bench.framesUntil([] { return controller.configSnapshot().status == ConfigOpStatus::None; });
        configDialog() = ConfigDialog{};
    }

    // Connects, opens the dialog from the device card and waits for the settings.
    void openWithSettings() {
        ASSERT_TRUE(connectThroughScreen());
        bench.click("studio_machine_configuration");
        ASSERT_TRUE(bench.framesUntil([&] { return label("config_message") == tr("config.read_complete"); }));
        ASSERT_EQ(configDialog().rows.size(), 34u);
    }

    // Answers the file chooser (the in-app browser: no portal answers in tests) with `path`: an
    // existing file to import, or a new name to export to.
    void chooseFile(const std::filesystem::path& path, bool save) {
        ASSERT_TRUE(bench.framesUntil([&] { return bench.has("file_browser_accept"); }));
        bench.frames(2);
        bench.click("##FileBrowserPath");
        bench.type(path.parent_path().string() + "/");
        bench.key(ImGuiKey_Enter);
        bench.frames(2);
        if (save) {
            bench.click("##FileBrowserName");
            bench.type(path.filename().string());
        } else {
            bench.click("entry:" + path.filename().string());
        }
        bench.click("file_browser_accept");
        bench.frames(2);
    }

    static std::string cell(int id) { return "##ConfigValue" + std::to_string(id); }
    static std::string status(int id) { return "config_status_" + std::to_string(id); }

    // Scrolls the table until the row's value cell is in view below the header.
    void scrollTo(int id) {
        for (int turn = 0; turn < 40; ++turn) {
            const RecordedItem* table = bench.find("MachineConfigTable");
            const RecordedItem* item = bench.find(cell(id));
            ASSERT_NE(table, nullptr);
            ASSERT_NE(item, nullptr);
            const float y = uitest::centreOf(*item).y;
            const float headerBottom = table->min.y + 40.0f;
            if (y > headerBottom && y < table->max.y - 10.0f) return;
            bench.wheel(uitest::centreOf(*table), y <= headerBottom ? 1.0f : -1.0f);
        }
        FAIL() << "row " << id << " never came into view";
    }

    // Clicks into the value cell, empties it and types the text.
    void typeInto(int id, const std::string& text) {
        scrollTo(id);
        bench.click(cell(id));
        bench.key(ImGuiKey_End);
        for (std::size_t i = 0; i < 12; ++i) bench.key(ImGuiKey_Backspace);
        bench.type(text);
        bench.key(ImGuiKey_Enter);
    }

    std::string edit(int id) const {
        for (const ConfigRow& row : configDialog().rows) {
            if (row.id == id) return row.edit();
        }
        return "<no row $" + std::to_string(id) + ">";
    }

    bool writeAndReadBackEnded() {
        return controller.configSnapshot().status == ConfigOpStatus::None && !configDialog().verifyPending;
    }

    std::vector<std::string> settingLinesSince() const {
        std::vector<std::string> lines;
        for (const std::string& line : receivedLines()) {
            if (!line.empty() && line[0] == '$') lines.push_back(line);
        }
        return lines;
    }

    static std::string readFile(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

}  // namespace uitest
