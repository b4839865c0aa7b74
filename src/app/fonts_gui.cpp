#include "app/fonts_gui.h"

#include <imgui.h>

#include "app/font_files.h"
#include "app/translation_glyphs.h"
#include "config/grbl_settings_catalogue.h"

ImFont* regularFont = nullptr;
ImFont* largeFont = nullptr;

namespace {

void addTextGlyphs(ImFontGlyphRangesBuilder& builder, const char* text) {
    for (const auto codepoint : decodeUtf8(text)) {
        if (codepoint <= IM_UNICODE_CODEPOINT_MAX) builder.AddChar(static_cast<ImWchar>(codepoint));
    }
}

// Latin, the common simplified Chinese set, Japanese, and every character of the translation
// table and of the settings catalogue. The full Chinese range at two sizes would need a 4096 x 16384 atlas, beyond what many
// integrated GPUs accept, so the rarer ideographs that no text of the program uses are left out.
const ImWchar* interfaceGlyphRanges() {
    static ImVector<ImWchar> ranges;
    if (ranges.empty()) {
        ImFontGlyphRangesBuilder builder;
        ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
        builder.AddRanges(atlas.GetGlyphRangesDefault());
        builder.AddRanges(atlas.GetGlyphRangesChineseSimplifiedCommon());
        builder.AddRanges(atlas.GetGlyphRangesJapanese());
        for (const auto codepoint : codepointsOfTranslations()) {
            if (codepoint <= IM_UNICODE_CODEPOINT_MAX) builder.AddChar(static_cast<ImWchar>(codepoint));
        }
        addTextGlyphs(builder, "\u25CF\u00B7");  // the status line's state dot and separator
        for (std::size_t i = 0; i < kGrblSettingCount; ++i) {
            const GrblSetting& setting = kGrblSettings[i];
            for (const char* text : {setting.nameZh, setting.unitZh, setting.descriptionZh}) addTextGlyphs(builder, text);
        }
        builder.BuildRanges(&ranges);
    }
    return ranges.Data;
}

}  // namespace

void loadFonts(float scale) {
    ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    const std::string path = firstExistingFont(cjkFontCandidates());
    ImFontConfig defaultConfig;
    defaultConfig.SizePixels = 13.0f * scale;  // the built-in font's own size, sampled as the library does
    defaultConfig.OversampleH = defaultConfig.OversampleV = 1;
    defaultConfig.PixelSnapH = true;
    if (path.empty()) {
        regularFont = atlas.AddFontDefault(&defaultConfig);
        largeFont = regularFont;
        return;
    }
    const ImWchar* ranges = interfaceGlyphRanges();
    // Two horizontal samples per pixel, as newer versions of the library choose for these sizes; the
    // old default of three doubles the atlas (4096 x 4096) for no visible gain with CJK glyphs. Large
    // glyphs (a doubled desktop) need none, which keeps that atlas at about the size of scale 1.
    ImFontConfig config;
    config.OversampleH = scale > 1.4f ? 1 : 2;
    regularFont = atlas.AddFontFromFileTTF(path.c_str(), 20.0f * scale, &config, ranges);
    largeFont = atlas.AddFontFromFileTTF(path.c_str(), 28.0f * scale, &config, ranges);
    if (regularFont == nullptr || largeFont == nullptr) {
        atlas.Clear();
        regularFont = atlas.AddFontDefault(&defaultConfig);
        largeFont = regularFont;
    }
}
