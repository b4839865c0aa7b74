/*
 * Draws a fixed, centred modal whose page comes from `consentPage`: the summary with Agree and
 * Exit, or the agreement or details page with a Back button. The language combo sits above every
 * page. Agree calls agreeAndContinue and closes the popup, and Exit sets quitRequested. Every text
 * goes through tr each frame, so a language change shows from the next frame.
 */
#include "consent/consent_dialog_gui.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>

#include "app/i18n.h"
#include "app/ui_globals.h"
#include "consent/consent_actions.h"
#include "ui/widget_kit.h"

namespace {

const ImVec4 kAgreeBlue(0.05f, 0.42f, 0.96f, 1.0f);
const ImVec4 kAgreeBlueHovered(0.03f, 0.36f, 0.88f, 1.0f);
const ImVec4 kSafetyText(0.55f, 0.36f, 0.04f, 1.0f);

// Any value other than 1 or 2 draws the summary, because the switch in drawConsentDialog sends the
// default case there.
int consentPage = 0;  // 0 summary, 1 user agreement, 2 privacy details

// "%s" prints the translated text as it is, so a "%" inside it is not read as a format.
void paragraph(const char* key) { ImGui::TextWrapped("%s", tr(key)); }

void bullet(const char* key) { ImGui::BulletText("%s", tr(key)); }

void heading(const char* key) { ImGui::TextUnformatted(tr(key)); }

// A clickable text in the accent colour, underlined while hovered.
bool textLink(const char* key, const char* id) {
    const char* text = tr(key);
    const ImVec2 size = ImGui::CalcTextSize(text);
    // Taken before the button, since the button moves the cursor past itself; the text is then
    // drawn over the button's rectangle.
    const ImVec2 at = ImGui::GetCursorScreenPos();
    ImGui::PushID(id);
    const bool pressed = ImGui::InvisibleButton("##link", size);
    recordItem(id, ItemKind::Other, text);
    ImGui::PopID();
    const bool hovered = ImGui::IsItemHovered();
    const ImU32 color = ImGui::GetColorU32(hovered ? kAgreeBlueHovered : kAgreeBlue);
    ImDrawList* drawList = ImGui::GetWindowDrawList();
    drawList->AddText(at, color, text);
    if (hovered) {
        ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
        // The underline runs along the bottom edge of the measured text size.
        drawList->AddLine(ImVec2(at.x, at.y + size.y), ImVec2(at.x + size.x, at.y + size.y), color);
    }
    return pressed;
}

void languageRow() {
    ImGui::TextDisabled("%s", tr("app.language_label"));
    ImGui::SameLine();
    ImGui::SetNextItemWidth(S(230.0f));
    const bool open = ImGui::BeginCombo("##PrivacyLanguage", currentLanguageName());
    // While the combo is closed the combo itself is recorded; while it is open only its items are.
    if (!open) recordItem("##PrivacyLanguage", ItemKind::Combo, currentLanguageName());
    if (open) {
        for (int i = 0; i < languageCount(); ++i) {
            const Language language = languageAt(i);
            const bool selected = language == getLanguage();
            const bool chosen = ImGui::Selectable(languageName(language), selected);
            recordItem(languageName(language), ItemKind::ComboItem);
            // The language changes in the middle of the loop, so `selected` for later items
            // already uses the new language.
            if (chosen) changeConsentLanguage(language);
            // Puts keyboard focus on the current language when the list opens.
            if (selected) ImGui::SetItemDefaultFocus();
        }
        ImGui::EndCombo();
    }
    ImGui::Separator();
}

void summaryPage() {
    paragraph("privacy.summary_intro");
    ImGui::Spacing();
    paragraph("privacy.summary_collection");
    ImGui::Spacing();
    paragraph("privacy.summary_exclusion");
    ImGui::Spacing();
    ImGui::PushStyleColor(ImGuiCol_Text, kSafetyText);
    paragraph("privacy.summary_safety");
    ImGui::PopStyleColor();
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::Spacing();
    // The page changes at once, but the window size and action row change from the next frame, as
    // drawConsentDialog reads `consentPage` before drawing.
    if (textLink("privacy.view_agreement", "ViewUserAgreement")) consentPage = 1;
    ImGui::SameLine(0.0f, S(24.0f));
    if (textLink("privacy.view_details", "ViewPrivacyDetails")) consentPage = 2;
}

void agreementPage() {
    heading("agreement.title");
    ImGui::Separator();
    paragraph("agreement.intro");
    ImGui::Spacing();
    for (const char* key : {"agreement.license", "agreement.operator", "agreement.verify", "agreement.emergency",
                            "agreement.attendance"}) {
        bullet(key);
    }
    ImGui::Spacing();
    paragraph("agreement.responsibility");
}

void detailsPage() {
    heading("privacy.details_title");
    ImGui::Separator();
    paragraph("privacy.intro");
    ImGui::Spacing();
    heading("privacy.collected_title");
    for (const char* key : {"privacy.collect_app", "privacy.collect_system", "privacy.collect_language",
                            "privacy.collect_graphics"}) {
        bullet(key);
    }
    ImGui::Spacing();
    heading("privacy.not_collected_title");
    for (const char* key : {"privacy.exclude_jobs", "privacy.exclude_controller", "privacy.exclude_identity",
                            "privacy.exclude_logs"}) {
        bullet(key);
    }
    ImGui::Spacing();
    paragraph("privacy.network_notice");
    ImGui::Spacing();
    paragraph("privacy.required_notice");
}

void summaryActions() {
    // When BeginTable returns false, no button is drawn and EndTable must not be called.
    if (!ImGui::BeginTable("PrivacyActionRow", 2, ImGuiTableFlags_SizingStretchSame)) return;
    ImGui::TableNextColumn();
    ImGui::PushStyleColor(ImGuiCol_Button, kAgreeBlue);
    ImGui::PushStyleColor(ImGuiCol_ButtonHovered, kAgreeBlueHovered);
    ImGui::PushStyleColor(ImGuiCol_ButtonActive, kAgreeBlueHovered);
    ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(1.0f, 1.0f, 1.0f, 1.0f));
    // A width of -FLT_MIN fills the column, so both buttons share the row equally.
    const bool agreed = labelledButton("privacy.agree", "privacy_agree", ImVec2(-FLT_MIN, S(40.0f)), FocusBlue);
    // Pops the four colours pushed above, so Exit is drawn in the default style.
    ImGui::PopStyleColor(4);
    ImGui::TableNextColumn();
    if (labelledButton("privacy.exit", "privacy_exit", ImVec2(-FLT_MIN, S(40.0f)), FocusBlue)) quitRequested = true;
    ImGui::EndTable();
    // Handled after EndTable but still inside the popup, where CloseCurrentPopup applies.
    if (agreed) {
        agreeAndContinue();
        ImGui::CloseCurrentPopup();
    }
}

void backAction() {
    if (labelledButton("common.back", "privacy_back", S(130.0f, 40.0f), FocusBlue)) consentPage = 0;
}

}  // namespace

void drawConsentDialog() {
    const std::string title = makeLabel("privacy.title", "RequiredPrivacyAgreement");
    // The popup is opened again on any frame where it is not open, and it has no close button, so
    // it stays until Agree closes it.
    if (!ImGui::IsPopupOpen(title.c_str())) ImGui::OpenPopup(title.c_str());

    const ImGuiViewport* viewport = ImGui::GetMainViewport();
    // The smaller of the viewport minus 40 and 780, both scaled: a 700-wide viewport at scale 1
    // gives 660.
    const float width = std::min(viewport->Size.x - S(40.0f), S(780.0f));
    // The summary page is 510 high and the other pages 680, each capped at the viewport height
    // minus 40.
    const float height = std::min(viewport->Size.y - S(40.0f), S(consentPage == 0 ? 510.0f : 680.0f));
    ImGui::SetNextWindowSize(ImVec2(width, height));
    // Re-centred on every frame by the 0.5 pivot with ImGuiCond_Always.
    ImGui::SetNextWindowPos(viewport->GetCenter(), ImGuiCond_Always, ImVec2(0.5f, 0.5f));
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoCollapse;
    // EndPopup is called only when BeginPopupModal returned true.
    if (!ImGui::BeginPopupModal(title.c_str(), nullptr, flags)) return;

    languageRow();
    // A negative child height fills the window less this space, which holds the action row below.
    const float below = S(consentPage == 0 ? 58.0f : 52.0f);
    ImGui::BeginChild("AgreementLayerContent", ImVec2(0.0f, -below), true);
    switch (consentPage) {
        case 1: agreementPage(); break;
        case 2: detailsPage(); break;
        default: summaryPage(); break;
    }
    ImGui::EndChild();

    if (consentPage == 0) summaryActions();
    else backAction();
    ImGui::EndPopup();
}
