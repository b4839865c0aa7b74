/*
 * Runs a modal file browser. openFileBrowser resets a FileBrowser and picks its start folder.
 * drawFileBrowserModal, called each frame, draws the location and path rows, the entry table, an
 * error line, the name row when saving, the filter and action row, and the overwrite question. It
 * returns nullopt while the browser stays open, an empty string for a cancel, or the chosen path,
 * and any answer closes the popup. Navigation, selection and acceptance are done by the
 * file_browser_actions functions, which change the shared FileBrowser.
 */
#include "ui/dialog_room.h"
#include "ui/file_dialog/file_browser.h"

#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/i18n.h"
#include "ui/file_dialog/chosen_path.h"
#include "ui/file_dialog/file_browser_actions.h"
#include "ui/file_dialog/file_size_text.h"
#include "ui/file_dialog/overwrite_question.h"
#include "ui/widget_kit.h"

namespace {

const ImVec4 kErrorText(0.86f, 0.16f, 0.16f, 1.0f);
const ImVec4 kFolderColour(0.93f, 0.68f, 0.25f, 1.0f);
// The "###" part makes the popup id depend only on this suffix, so the translated title text does
// not change which popup is meant.
const char* const kBrowserId = "###FileBrowser";

// Wide enough for its text in every language, and at least the given width.
float buttonWidth(const char* key, float minimum) {
    // The width is the translated text plus frame padding on both sides and S(16) of slack.
    const float text = ImGui::CalcTextSize(tr(key)).x + 2.0f * ImGui::GetStyle().FramePadding.x + S(16.0f);
    return std::max(S(minimum), text);
}

float actionButtonHeight() {
    return S(34.0f);
}

void drawFolderGlyph(ImDrawList* drawList, ImVec2 centre, float size) {
    const ImU32 colour = ImGui::GetColorU32(kFolderColour);
    const float w = size * 0.45f, h = size * 0.32f;
    // A tab rectangle above and to the left, then the folder body below it, both rounded by 8 % of
    // the size.
    drawList->AddRectFilled(ImVec2(centre.x - w, centre.y - h - size * 0.1f),
                            ImVec2(centre.x - w * 0.1f, centre.y), colour, size * 0.08f);
    drawList->AddRectFilled(ImVec2(centre.x - w, centre.y - h), ImVec2(centre.x + w, centre.y + h), colour,
                            size * 0.08f);
}

// The entry's name after a folder glyph or the kit's file icon.
void drawEntryName(const FolderEntry& entry) {
    const float size = ImGui::GetTextLineHeight();
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const ImVec2 centre(at.x + size * 0.5f, at.y + size * 0.5f);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    if (entry.folder)
        drawFolderGlyph(drawList, centre, size);
    else
        drawIcon(drawList, IconId::File, centre, size, iconStyleFor(size, false, false, false));
    // Draw-list shapes do not move the cursor, so a Dummy reserves the glyph's square before the
    // name is placed beside it.
    ImGui::Dummy(ImVec2(size, size));
    ImGui::SameLine();
    ImGui::TextUnformatted(entry.name.c_str());
}

void drawLocationRow(FileBrowser& browser) {
    if (labelledButton("file_dialog.up", "file_browser_up",
                       ImVec2(buttonWidth("file_dialog.up", 90.0f), 0.0f), FocusBlue)) {
        browseUp(browser);
    }
    ImGui::SameLine();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(browser.folder.c_str());
}

std::optional<std::string> drawPathRow(FileBrowser& browser) {
    const float goWidth = buttonWidth("file_dialog.go", 90.0f);
    // A negative width stretches the field to leave exactly the Go button and one spacing on the
    // right.
    ImGui::SetNextItemWidth(-(goWidth + ImGui::GetStyle().ItemSpacing.x));
    const bool entered = ImGui::InputTextWithHint(
        "##FileBrowserPath", tr("file_dialog.path_hint"), browser.pathField, sizeof browser.pathField,
        ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    recordItem("##FileBrowserPath", ItemKind::Input);
    ImGui::SameLine();
    const bool go = labelledButton("file_dialog.go", "file_browser_go", ImVec2(goWidth, 0.0f), FocusBlue);
    // Enter in the field and the Go button both hand the typed text to goToTypedPath, and its
    // result becomes the browser's answer.
    if (entered || go) return goToTypedPath(browser);
    return std::nullopt;
}

std::optional<std::string> drawEntryTable(FileBrowser& browser, float height) {
    const ImGuiTableFlags flags = ImGuiTableFlags_ScrollY | ImGuiTableFlags_RowBg |
                                  ImGuiTableFlags_BordersOuter | ImGuiTableFlags_BordersInnerV |
                                  ImGuiTableFlags_SizingStretchProp;
    if (!ImGui::BeginTable("FileBrowserEntries", 2, flags, ImVec2(0.0f, height))) return std::nullopt;
    // The header row is frozen so it stays visible while the entries scroll.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn(tr("file_dialog.column_name"), ImGuiTableColumnFlags_WidthStretch);
    ImGui::TableSetupColumn(tr("file_dialog.column_size"), ImGuiTableColumnFlags_WidthFixed, S(130.0f));
    ImGui::TableHeadersRow();

    int clicked = -1;
    bool doubleClicked = false;
    const auto& entries = browser.listing.entries;
    ImGuiListClipper clipper;
    // The clipper builds only the rows in view, so large folders cost only the visible rows each
    // frame.
    clipper.Begin(static_cast<int>(entries.size()));
    while (clipper.Step()) {
        for (int i = clipper.DisplayStart; i < clipper.DisplayEnd; ++i) {
            const FolderEntry& entry = entries[static_cast<std::size_t>(i)];
            ImGui::TableNextRow();
            ImGui::TableNextColumn();
            // Every selectable shares the "##entry" label, so the row index keeps their ids apart.
            ImGui::PushID(i);
            const ImGuiSelectableFlags selectableFlags = ImGuiSelectableFlags_SpanAllColumns |
                                                         ImGuiSelectableFlags_AllowDoubleClick |
                                                         ImGuiSelectableFlags_AllowItemOverlap;
            if (ImGui::Selectable("##entry", i == browser.selected, selectableFlags)) {
                clicked = i;
                doubleClicked = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
            }
            // The recorded id includes the entry name, so each row can be found by name.
            recordItem(("###entry:" + entry.name).c_str(), ItemKind::Selectable, entry.name.c_str());
            ImGui::SameLine();
            drawEntryName(entry);
            ImGui::TableNextColumn();
            if (entry.folder)
                ImGui::TextDisabled("%s", tr("file_dialog.folder"));
            else
                ImGui::TextUnformatted(fileSizeText(entry.size).c_str());
            ImGui::PopID();
        }
    }
    // An empty folder gets a placeholder row instead of a blank table.
    if (entries.empty()) {
        ImGui::TableNextRow();
        ImGui::TableNextColumn();
        ImGui::TextDisabled("%s", tr("file_dialog.no_entries"));
    }
    ImGui::EndTable();

    // Clicks are handled after EndTable. A double click activates the entry, and a single click
    // only selects it.
    if (clicked < 0) return std::nullopt;
    if (doubleClicked) return activateEntry(browser, clicked);
    selectEntry(browser, clicked);
    return std::nullopt;
}

// The label column is as wide as the widest label used plus one spacing, so the name field and the
// filter combo line up.
float fieldLabelWidth(bool save) {
    float width = ImGui::CalcTextSize(tr("file_dialog.file_type")).x;
    if (save) width = std::max(width, ImGui::CalcTextSize(tr("file_dialog.file_name")).x);
    return width + ImGui::GetStyle().ItemSpacing.x;
}

std::optional<std::string> drawNameRow(FileBrowser& browser, float labelWidth) {
    const float left = ImGui::GetCursorPosX();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("file_dialog.file_name"));
    ImGui::SameLine(left + labelWidth);
    ImGui::SetNextItemWidth(-1.0f);
    const bool entered =
        ImGui::InputText("##FileBrowserName", browser.nameField, sizeof browser.nameField,
                         ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_AutoSelectAll);
    recordItem("##FileBrowserName", ItemKind::Input);
    if (entered) return acceptBrowser(browser);
    return std::nullopt;
}

// The filter combo on the left, Open or Save and Cancel on the right.
std::optional<std::string> drawActionRow(FileBrowser& browser, float labelWidth) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const char* acceptKey = browser.request.save ? "file_dialog.save" : "file_dialog.open";
    const ImVec2 acceptSize(buttonWidth(acceptKey, 105.0f), actionButtonHeight());
    const ImVec2 cancelSize(buttonWidth("common.cancel", 105.0f), actionButtonHeight());
    const float buttons = acceptSize.x + style.ItemSpacing.x + cancelSize.x;
    const float left = ImGui::GetCursorPosX();
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(tr("file_dialog.file_type"));
    ImGui::SameLine(left + labelWidth);

    std::vector<const char*> names;
    float widest = 0.0f;
    for (const FileFilter& filter : browser.request.filters) {
        names.push_back(filter.name.c_str());
        widest = std::max(widest, ImGui::CalcTextSize(filter.name.c_str()).x);
    }
    // The combo is as wide as its widest filter name plus its arrow, but never wider than the room
    // left before the buttons minus S(24).
    const float room = ImGui::GetContentRegionAvail().x - buttons - S(24.0f);
    ImGui::SetNextItemWidth(std::min(room, widest + ImGui::GetFrameHeight() + 2.0f * style.FramePadding.x));
    int filterIndex = browser.filterIndex;
    if (feedbackCombo("##FileBrowserFilter", &filterIndex, names.data(), static_cast<int>(names.size()))) {
        changeFilter(browser, filterIndex);
    }

    // Right-aligns Open or Save and Cancel against the content region's right edge.
    ImGui::SameLine(ImGui::GetWindowContentRegionMax().x - buttons);
    std::optional<std::string> chosen;
    if (labelledButton(acceptKey, "file_browser_accept", acceptSize, FocusBlue))
        chosen = acceptBrowser(browser);
    ImGui::SameLine();
    // An empty string is the cancelled answer.
    if (labelledButton("common.cancel", "file_browser_cancel", cancelSize, FocusBlue)) chosen = std::string();
    return chosen;
}

float bottomHeight(bool save) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // Reserves one text line for the error, the action row and a spacing, plus the name row when
    // saving.
    float height = ImGui::GetTextLineHeightWithSpacing() + actionButtonHeight() + style.ItemSpacing.y;
    if (save) height += ImGui::GetFrameHeightWithSpacing();
    return height;
}

std::optional<std::string> drawBrowserBody(FileBrowser& browser) {
    std::optional<std::string> chosen;
    drawLocationRow(browser);
    if (auto typed = drawPathRow(browser)) chosen = typed;
    const bool save = browser.request.save;
    // The table takes the remaining height but never less than S(120).
    const float tableHeight = std::max(S(120.0f), ImGui::GetContentRegionAvail().y - bottomHeight(save));
    if (auto picked = drawEntryTable(browser, tableHeight)) chosen = picked;

    // An empty line keeps the layout the same height whether or not there is an error.
    if (browser.error.empty())
        ImGui::TextUnformatted("");
    else
        ImGui::TextColored(kErrorText, "%s", browser.error.c_str());
    const float labelWidth = fieldLabelWidth(save);
    if (save) {
        if (auto named = drawNameRow(browser, labelWidth)) chosen = named;
    }
    if (auto acted = drawActionRow(browser, labelWidth)) chosen = acted;

    const bool escape = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false);
    // Escape cancels only when nothing else was chosen and the overwrite question is not showing,
    // so Escape there does not close the whole browser.
    if (escape && !chosen && !overwriteQuestionOpen()) chosen = std::string();
    return chosen;
}

// The request flag opens the question once. A non-empty overwritePath keeps it drawn each frame
// until it gets an answer. Replace returns that path, and any answer other than Pending clears it.
std::optional<std::string> drawOverwriteStep(FileBrowser& browser) {
    if (browser.overwriteRequested) {
        openOverwriteQuestion();
        browser.overwriteRequested = false;
    }
    if (browser.overwritePath.empty()) return std::nullopt;
    const OverwriteAnswer answer = drawOverwriteQuestion(browser.overwritePath);
    std::optional<std::string> chosen;
    if (answer == OverwriteAnswer::Replace) chosen = browser.overwritePath;
    if (answer != OverwriteAnswer::Pending) browser.overwritePath.clear();
    return chosen;
}

// The nearest folder that exists, from the start folder upwards.
std::string existingFolder(std::string folder) {
    while (!folder.empty() && folder != "/" && !isFolder(folder)) folder = parentFolder(folder);
    return folder.empty() ? std::string("/") : folder;
}

}  // namespace

void openFileBrowser(FileBrowser& browser, const FileRequest& request, const std::string& startFolder) {
    browser = FileBrowser{};
    browser.request = request;
    // A request with no filters still gets one catch-all filter, so the filter combo always has an
    // item.
    if (browser.request.filters.empty()) browser.request.filters.push_back({"All Files (*.*)", {"*.*"}});
    // snprintf truncates the suggested name to the field's size and always terminates it.
    std::snprintf(browser.nameField, sizeof browser.nameField, "%s", request.suggestedName.c_str());
    browser.open = true;
    browser.openRequested = true;
    const std::string folder = existingFolder(startFolder);
    // If the listing fails, the folder is still set so the location row shows where the browser
    // is.
    if (!browseTo(browser, folder)) browser.folder = folder;
}

std::optional<std::string> drawFileBrowserModal(FileBrowser& browser) {
    if (!browser.open) return std::nullopt;
    const std::string title = browser.request.title + kBrowserId;
    if (browser.openRequested) {
        ImGui::OpenPopup(title.c_str());
        browser.popupId = ImGui::GetID(title.c_str());
        browser.openRequested = false;
    }
    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // At most S(900) by S(600), and at least S(40) smaller than the viewport in each direction.
    const ImVec2 size(std::min(viewport->Size.x - S(40.0f), S(900.0f)),
                      std::min(viewport->Size.y - S(40.0f), S(600.0f)));
    ImGui::SetNextWindowSize(size, ImGuiCond_Appearing);
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Appearing, ImVec2(0.5f, 0.5f));
    keepNextDialogInWindow();
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, ImGuiWindowFlags_NoCollapse)) {
        // Closed by something else (another popup opened at its level): the request is answered as cancelled.
        browser.open = false;
        return std::string();
    }
    std::optional<std::string> chosen = drawBrowserBody(browser);
    // A Replace answer to the overwrite question takes priority over anything the body returned
    // this frame.
    if (auto replaced = drawOverwriteStep(browser)) chosen = replaced;
    if (chosen) {
        browser.open = false;
        ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
    return chosen;
}
