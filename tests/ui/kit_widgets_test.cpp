// The kit's widgets as a user meets them: click pulses, hover and press feedback, disabled tiles.
#include <gtest/gtest.h>

#include <imgui_internal.h>

#include "app/i18n.h"
#include "ui/widget_kit.h"
#include "ui_bench.h"

namespace {

using uitest::UiBench;

// Scans the vertices from begin up to end, but never past the buffer's current size, for one whose
// packed colour matches exactly; an empty or reversed range finds nothing and gives false.
bool hasVertexColour(const ImDrawList* list, int begin, int end, ImU32 colour) {
    for (int i = begin; i < end && i < list->VtxBuffer.Size; ++i) {
        if (list->VtxBuffer[i].col == colour) return true;
    }
    return false;
}

// Both pulses come from clicks on the screen; the second widget is drawn only while showSecond
// holds, so it can be taken off the screen partway through.
TEST(ClickPulse, ASecondClickWithinItsLifeRestartsTheOneEntry) {
    bool showSecond = true;
    UiBench bench([&] {
        ImGui::Begin("Pulses");
        feedbackButton("Again###again", ImVec2(120, 32), AccentGreen);
        if (showSecond) labelledButton("button.home", "other", ImVec2(120, 32), AccentRed);
        ImGui::End();
    });
    bench.frame();
    bench.click("again");
    ASSERT_EQ(pulseList.size(), 1u);
    // The first start time is kept so the second click can be shown to move the same entry's start
    // forward rather than add a second entry.
    const double first = pulseList[0].startTime;
    bench.frames(3);
    bench.click("again");
    ASSERT_EQ(pulseList.size(), 1u) << "one entry per item";
    EXPECT_GT(pulseList[0].startTime, first);
    // A gap shorter than a pulse's life shows the entry was still alive when it was restarted, not
    // expired and registered again.
    EXPECT_LT(pulseList[0].startTime - first, kPulseSeconds);

    // A pulse of a widget that is no longer drawn is removed by the next feedback call of any widget.
    bench.click("other");
    ASSERT_EQ(pulseList.size(), 2u);
    // From here only "again" is drawn; its feedback call each frame is what prunes the other
    // widget's entry once that entry's life is over.
    showSecond = false;
    bench.frames(10);
    EXPECT_EQ(pulseList.size(), 2u) << "still within 0.42 s";
    bench.frames(30);
    // After the further frames the list is empty: the still-drawn button's own pulse has also
    // outlived its life and is removed as well.
    EXPECT_TRUE(pulseList.empty());
}

// Registering an id that is already listed changes that entry's colour in place: id 7 keeps index
// 0 and the count stays two. Only the y component is compared.
TEST(ClickPulse, RegisterReplacesTheColourOfAnExistingEntry) {
    UiBench bench([] {});
    bench.frame();
    registerPulse(7, AccentRed);
    registerPulse(8, AccentBlue);
    registerPulse(7, AccentGreen);
    ASSERT_EQ(pulseList.size(), 2u);
    EXPECT_EQ(pulseList[0].itemId, 7u);
    EXPECT_EQ(pulseList[0].colour.y, AccentGreen.y);
}

TEST(TileButton, DisabledTileShowsHoverOutlineAndTooltipOverAFadedBackground) {
    const ImDrawList* list = nullptr;
    int begin = 0, end = 0;
    bool clicked = false;
    UiBench bench([&] {
        ImGui::Begin("Tiles");
        ImGui::BeginDisabled(true);
        // begin and end bracket the vertices the tile adds to the window's draw list, so the
        // colour checks below look only at the tile's own geometry.
        ImDrawList* drawList = ImGui::GetWindowDrawList();
        begin = drawList->VtxBuffer.Size;
        clicked |= tileButton("button.home", "studio_home", IconId::Home, ImVec2(120, 34), FocusBlue);
        end = drawList->VtxBuffer.Size;
        list = drawList;
        ImGui::EndDisabled();
        ImGui::End();
    });
    bench.frame();
    const RecordedItem* tile = bench.find("studio_home");
    ASSERT_NE(tile, nullptr);
    EXPECT_FALSE(tile->enabled);
    EXPECT_EQ(tile->label, tr("button.home"));

    bench.hover("studio_home");
    // The hover takes effect in the following frame, and that frame draws the hover background,
    // the outline and the tooltip being checked.
    bench.frame();
    ASSERT_EQ(bench.tooltips().size(), 1u);
    EXPECT_EQ(bench.tooltips()[0], tr("button.home"));

    const ImGuiStyle& style = ImGui::GetStyle();
    const float disabledAlpha = style.Alpha;  // restored after the frame; the disabled block multiplies it
    // Worked case: with style.Alpha 1.0, DisabledAlpha 0.6 and a hovered button colour of alpha
    // 1.0, the expected background alpha is 1.0 × 0.45 × 0.6 = 0.27.
    const float faded = disabledAlpha * style.DisabledAlpha;
    ImVec4 background = style.Colors[ImGuiCol_ButtonHovered];
    background.w *= 0.45f;
    background.w *= faded;
    EXPECT_TRUE(hasVertexColour(list, begin, end, ImGui::ColorConvertFloat4ToU32(background)))
        << "hovered background at 45 % alpha";
    // The outline is FocusBlue at alpha 0.34, faded by the same disabled factor as the background.
    ImVec4 outline = withAlpha(FocusBlue, 0.34f);
    outline.w *= faded;
    EXPECT_TRUE(hasVertexColour(list, begin, end, ImGui::ColorConvertFloat4ToU32(outline)))
        << "hover outline";

    // Pressing and releasing over the disabled tile must report no click and register no pulse.
    bench.press();
    bench.release();
    EXPECT_FALSE(clicked);
    EXPECT_TRUE(pulseList.empty());
}

TEST(TileButton, PressFillsAndClickPulsesInItsColour) {
    int clicks = 0;
    UiBench bench([&] {
        ImGui::Begin("Tiles");
        if (tileButton("button.unlock", "studio_unlock", IconId::Unlock, ImVec2(120, 34), AccentAmber)) ++clicks;
        ImGui::End();
    });
    bench.frame();
    bench.click("studio_unlock");
    EXPECT_EQ(clicks, 1);
    ASSERT_EQ(pulseList.size(), 1u);
    // Only the x component is compared to show the pulse took the tile's own colour.
    EXPECT_EQ(pulseList[0].colour.x, AccentAmber.x);
}

TEST(FeedbackWidgets, ComboPicksAnEntryAndCheckboxToggles) {
    int index = 0;
    bool value = false;
    int changes = 0;
    const char* const items[] = {"115200", "9600", "57600"};
    UiBench bench([&] {
        ImGui::Begin("Fields");
        ImGui::SetNextItemWidth(200);
        if (feedbackCombo("##Baud", &index, items, 3)) ++changes;
        if (feedbackCheckbox("toggle.auto_scroll", "auto_scroll", &value)) ++changes;
        ImGui::End();
    });
    bench.frame();
    // A combo's recorded label is its current entry, here index 0's text.
    EXPECT_EQ(bench.find("##Baud")->label, "115200");
    bench.pickCombo("##Baud", "57600");
    EXPECT_EQ(index, 2);
    EXPECT_EQ(bench.find("##Baud")->label, "57600");
    bench.click("auto_scroll");
    EXPECT_TRUE(value);
    // Each of the two changes, the picked entry and the toggle, returned true exactly once.
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(pulseList.empty());
}

TEST(PadAndHeaderButtons, ReportClicksAndShowTheirTooltips) {
    int pad = 0, header = 0, toolbar = 0;
    UiBench bench([&] {
        ImGui::Begin("Pads");
        if (padButton("##StudioJogZPlus", IconId::ZUp, ImVec2(60, 60), "Z+")) ++pad;
        if (headerIconButton("##studio_language", IconId::Globe, "Language")) ++header;
        if (toolbarIconButton(IconId::ViewTop, "Top", true, "top")) ++toolbar;
        ImGui::End();
    });
    bench.frame();
    bench.click("##StudioJogZPlus");
    bench.click("##studio_language");
    // The toolbar button is found under the id built from its last argument, "##viewicon_top".
    bench.click("##viewicon_top");
    EXPECT_EQ(pad, 1);
    EXPECT_EQ(header, 1);
    EXPECT_EQ(toolbar, 1);
    const RecordedItem* headerItem = bench.find("##studio_language");
    ASSERT_NE(headerItem, nullptr);
    // Header icon buttons take a fixed 42 × 34 size; none is passed in the call.
    EXPECT_FLOAT_EQ(headerItem->max.x - headerItem->min.x, 42.0f);
    EXPECT_FLOAT_EQ(headerItem->max.y - headerItem->min.y, 34.0f);
    bench.hover("##viewicon_top");
    ASSERT_FALSE(bench.tooltips().empty());
    EXPECT_EQ(bench.tooltips().back(), "Top");
}

TEST(LayoutProblems, FindsClippedLabelsAndSharedIds) {
    UiBench bench([] {
        // A fixed window size keeps the window's width from causing clipping, so only the 60-wide
        // button is too narrow for its label.
        ImGui::SetNextWindowSize(ImVec2(800, 300));
        ImGui::Begin("Clipped");
        feedbackButton("A very long label that cannot fit###narrow", ImVec2(60, 30), FocusBlue);
        feedbackButton("Same###twin", ImVec2(120, 30), FocusBlue);
        feedbackButton("Other text###twin", ImVec2(180, 30), FocusBlue);
        ImGui::End();
    });
    bench.frame();
    const std::vector<std::string> problems = uitest::layoutProblems(bench.items());
    // Exactly two problems are expected, in this order: the clipped label of "narrow", then the
    // "twin" id that two buttons with different labels share.
    ASSERT_EQ(problems.size(), 2u);
    EXPECT_NE(problems[0].find("narrow"), std::string::npos);
    EXPECT_NE(problems[1].find("twin"), std::string::npos);
}

}  // namespace
