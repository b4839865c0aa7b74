/*
 * Holds the update state and a one-shot dialog request in function-local statics. checkForUpdates
 * resets the state, applyUpdateCheckResult fills it from a service answer, and openUpdateDialog
 * sets a flag that takeUpdateDialogRequest reads and clears, so each request opens the dialog at
 * most once.
 */
#include "consent/update_check.h"

#include "consent/update_answer.h"

namespace {

bool& updateDialogOpen() {
    static bool open = false;
    return open;
}

}  // namespace

UpdateState& updateState() {
    static UpdateState state;
    return state;
}

void checkForUpdates() {
    UpdateState& state = updateState();
    // A check already running is left alone.
    if (state.status == UpdateStatus::Checking) return;
    state.latestVersion.clear();
    state.latestBuildNumber = 0;
    state.releaseNotes.clear();
    state.downloadUrl.clear();
    state.status = UpdateStatus::NotConfigured;
}

void applyUpdateCheckResult(UpdateState& state, const UpdateCheckResult& result) {
    if (!result.ok) {
        state.status = UpdateStatus::Failed;
        return;
    }
    const auto at = findMemberValue(result.body, "update_available");
    const std::string& body = result.body;
    // Only the unquoted leading word is compared, so a quoted "true" string or a missing member
    // ends in Failed.
    const bool isTrue = at && body.compare(*at, 4, "true") == 0;
    const bool isFalse = at && body.compare(*at, 5, "false") == 0;
    if (!isTrue && !isFalse) {
        state.status = UpdateStatus::Failed;
        return;
    }
    // Fields from an earlier answer stay when a member is absent here; checkForUpdates is what
    // clears them.
    if (auto version = readStringMember(body, "latest_version")) state.latestVersion = std::move(*version);
    if (auto build = readIntegerMember(body, "latest_build_number")) state.latestBuildNumber = *build;
    if (auto notes = readStringMember(body, "release_notes")) state.releaseNotes = std::move(*notes);
    if (auto url = readStringMember(body, "download_url")) state.downloadUrl = std::move(*url);
    state.status = isTrue ? UpdateStatus::Available : UpdateStatus::UpToDate;
}

void openUpdateDialog() { updateDialogOpen() = true; }

bool takeUpdateDialogRequest() {
    const bool requested = updateDialogOpen();
    updateDialogOpen() = false;
    return requested;
}
