// The manual update check: its state, the check button's action, and applying a service's answer.
#pragma once

#include <cstdint>
#include <string>

enum class UpdateStatus { Idle = 0, Checking = 1, NotConfigured = 2, Available = 3, UpToDate = 4, Failed = 5 };

struct UpdateState {
    UpdateStatus status = UpdateStatus::Idle;
    std::string latestVersion;
    std::int32_t latestBuildNumber = 0;
    std::string releaseNotes;
    std::string downloadUrl;
};

// The application-wide update state (UI thread); it lives for the run and is not saved.
UpdateState& updateState();

// What an update check task delivers.
struct UpdateCheckResult {
    bool ok = false;
    std::string body;
};

// The check button: ignored while Checking; otherwise clears the service fields and, as this program has
// no update service, sets NotConfigured.
void checkForUpdates();

// A finished check: Failed unless ok and "update_available" starts with true or false; then reads
// latest_version, latest_build_number, release_notes and download_url (a missing or malformed member
// leaves its field unchanged) and sets Available or UpToDate.
void applyUpdateCheckResult(UpdateState& state, const UpdateCheckResult& result);

// The Studio header's update button: asks the update dialog to open.
void openUpdateDialog();
// The dialog's per-frame check: true once after openUpdateDialog(), then the request is cleared.
bool takeUpdateDialogRequest();
