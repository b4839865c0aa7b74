/*
 * Keeps one process-wide dialog state and drives each file request through it. requestFile stores
 * the request and starts the portal worker, and every public call first polls the worker for its
 * outcome. A chosen portal path ends the request, possibly after the overwrite question, and a
 * cancellation ends it with "". An unavailable portal opens the in-app browser at the last folder,
 * then home, then the working directory. drawFileBrowser draws only at the popup level the request
 * came from, and finish stores the answer that takeChosenFile hands out once to the matching
 * purpose.
 */
#include "ui/file_dialog/file_dialog.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "ui/file_dialog/chosen_path.h"
#include "ui/file_dialog/file_browser.h"
#include "ui/file_dialog/overwrite_question.h"
#include "ui/file_dialog/portal_worker.h"

namespace {

// The portal normally accepts a call in milliseconds; past this the in-app browser takes over.
constexpr std::chrono::milliseconds kPortalAnswerTimeout{5000};

struct FileDialogState {
    std::optional<FileRequest> request;  // the request being answered
    int popupLevel = 0;                  // the popup level it was made from
    PortalWorker portal;
    FileBrowser browser;
    // A portal's save answer that gained the default extension and so names a file the portal did not ask
    // about.
    std::string overwritePath;
    bool overwriteRequested = false;
    ImGuiID shownPopup = 0;  // the browser's or the question's popup, once open
    std::optional<std::string> answer;
    FilePurpose answerPurpose = FilePurpose::OpenProgram;
    std::string lastFolder;  // the folder of the last chosen file, for this run
};

FileDialogState& state() {
    static FileDialogState dialogs;
    return dialogs;
}

// The depth of ImGui's BeginPopup stack. Outside a frame the stack means nothing, so the level is
// 0 there.
int currentPopupLevel() {
    const ImGuiContext* context = ImGui::GetCurrentContext();
    return context != nullptr && context->WithinFrameScope ? context->BeginPopupStack.Size : 0;
}

// The fallback order is the last chosen folder while it still exists, then $HOME if it is a
// folder, then the working directory, and "/" when even that cannot be read.
std::string browserStartFolder() {
    FileDialogState& s = state();
    if (!s.lastFolder.empty() && isFolder(s.lastFolder)) return s.lastFolder;
    const char* home = std::getenv("HOME");
    if (home != nullptr && isFolder(home)) return home;
    std::error_code error;
    const std::filesystem::path working = std::filesystem::current_path(error);
    return error ? std::string("/") : working.string();
}

// The purpose is recorded so that only the matching caller takes the answer. A cancellation ("")
// leaves lastFolder unchanged. Resetting browser.open and shownPopup stops the next draw from
// showing the browser or treating its popup as closed by a parent.
void finish(const std::string& path) {
    FileDialogState& s = state();
    s.answer = path;
    s.answerPurpose = s.request->purpose;
    if (!path.empty()) s.lastFolder = parentFolder(path);
    s.request.reset();
    s.overwritePath.clear();
    s.browser.open = false;
    s.shownPopup = 0;
}

// Our popup closes with the popup it was opened from; the request then ends as cancelled, at whatever
// level this is drawn.
void endWithAClosedParent() {
    // shownPopup is set only once one of our popups has been drawn. If that popup is gone at every
    // level while the request is still open, its parent has closed, and the request ends as
    // cancelled.
    FileDialogState& s = state();
    if (s.request && s.shownPopup != 0 && !ImGui::IsPopupOpen(s.shownPopup, ImGuiPopupFlags_AnyPopupLevel))
        finish("");
}

// An open answer is taken as it is. A save answer gets the default extension, and the overwrite
// question is asked only when that changed the path and the new path already exists. Otherwise the
// request finishes with the extended path.
void takePortalChoice(const std::string& path) {
    FileDialogState& s = state();
    if (!s.request->save) {
        finish(path);
        return;
    }
    const std::string withExtension = withDefaultExtension(path, s.request->defaultExtension);
    if (withExtension != path && pathExists(withExtension)) {
        s.overwritePath = withExtension;
        s.overwriteRequested = true;
        return;
    }
    finish(withExtension);
}

// An outcome that arrives with no request open is taken and dropped.
void pollPortal() {
    FileDialogState& s = state();
    const std::optional<PortalOutcome> outcome = s.portal.take();
    if (!outcome || !s.request) return;
    switch (outcome->kind) {
        case PortalOutcome::Kind::Chosen:
            takePortalChoice(outcome->path);
            break;
        case PortalOutcome::Kind::Cancelled:
            finish("");
            break;
        case PortalOutcome::Kind::Unavailable:
            // The request stays open and is now answered by the in-app browser.
            openFileBrowser(s.browser, *s.request, browserStartFolder());
            break;
    }
}

// The question is opened once, in the frame after it was requested and at the same level where it
// is then drawn each frame. Its popup id is kept so a closed parent can be detected.
void drawPortalOverwriteQuestion() {
    FileDialogState& s = state();
    if (s.overwriteRequested) {
        s.shownPopup = openOverwriteQuestion();
        s.overwriteRequested = false;
    }
    switch (drawOverwriteQuestion(s.overwritePath)) {
        case OverwriteAnswer::Replace:
            finish(s.overwritePath);
            break;
        case OverwriteAnswer::Keep:
            finish("");
            break;
        case OverwriteAnswer::Pending:
            break;
    }
}

}  // namespace

// Polling first lets a portal that has just finished free the slot. A portal thread that is still
// running blocks a new request even after its request has ended. An answer that was never taken is
// dropped here.
bool requestFile(const FileRequest& request) {
    FileDialogState& s = state();
    pollPortal();
    if (s.request || s.portal.running()) return false;
    s.request = request;
    s.popupLevel = currentPopupLevel();
    s.answer.reset();
    s.portal.start(request, isFolder(s.lastFolder) ? s.lastFolder : std::string(), kPortalAnswerTimeout);
    return true;
}

// An answer for another purpose stays stored until its own purpose takes it or the next request
// resets it.
std::optional<std::string> takeChosenFile(FilePurpose purpose) {
    FileDialogState& s = state();
    pollPortal();
    if (!s.answer || s.answerPurpose != purpose) return std::nullopt;
    std::optional<std::string> answer = std::move(s.answer);
    s.answer.reset();
    return answer;
}

bool fileDialogBusy() {
    pollPortal();
    return state().request.has_value();
}

void drawFileBrowser() {
    FileDialogState& s = state();
    pollPortal();
    endWithAClosedParent();
    // Other call sites at other popup levels return here, so the browser is drawn inside exactly
    // one popup stack.
    if (!s.request || currentPopupLevel() != s.popupLevel) return;
    if (s.browser.open) {
        const std::optional<std::string> chosen = drawFileBrowserModal(s.browser);
        // While the browser returns nullopt its popup id is recorded, so endWithAClosedParent can
        // notice when a parent popup closes it.
        if (chosen)
            finish(*chosen);
        else
            s.shownPopup = s.browser.popupId;
    } else if (!s.overwritePath.empty()) {
        drawPortalOverwriteQuestion();
    }
}
