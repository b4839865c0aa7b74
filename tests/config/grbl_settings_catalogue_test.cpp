/*
 * Tests of the static settings table kGrblSettings and its lookups. Rows must be in ascending id
 * order, and a row's boolean flag, its id and its unit texts in both languages must agree.
 * findGrblSetting returns null for any id missing from the table. The display texts follow the
 * global interface language, which LanguageGuard switches for one scope and then restores, so one
 * test cannot change the language another test sees.
 */
#include "config/grbl_settings_catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "app/i18n.h"

namespace {

class LanguageGuard {
public:
    // The current language is saved before switching. The destructor puts it back even when an
    // ASSERT leaves the scope early.
    explicit LanguageGuard(Language language) : saved_(getLanguage()) { setLanguage(language); }
    ~LanguageGuard() { setLanguage(saved_); }

private:
    Language saved_;
};

}  // namespace

// 34 ids with gaps at 7-9, 14-19, 28-29 and 33-99. The lookup test below probes those gaps.
TEST(GrblSettingsCatalogue, HoldsTheGrbl11SettingsInAscendingOrder) {
    const std::vector<std::int64_t> expected = {0,   1,   2,   3,   4,   5,   6,   10,  11,  12,  13,  20,
                                                21,  22,  23,  24,  25,  26,  27,  30,  31,  32,  100, 101,
                                                102, 110, 111, 112, 120, 121, 122, 130, 131, 132};
    std::vector<std::int64_t> ids;
    for (std::size_t i = 0; i < kGrblSettingCount; ++i) ids.push_back(kGrblSettings[i].id);
    EXPECT_EQ(ids, expected);
}

// For each row, the isBoolean flag, membership in the boolean id set, the English unit "boolean"
// and the Chinese unit must all agree. Mask rows are identified by the English unit "mask" alone.
TEST(GrblSettingsCatalogue, BooleanKindMatchesTheBooleanUnit) {
    const std::set<std::int64_t> booleans = {4, 5, 6, 13, 20, 21, 22, 32};
    for (std::size_t i = 0; i < kGrblSettingCount; ++i) {
        const GrblSetting& row = kGrblSettings[i];
        SCOPED_TRACE(row.id);
        EXPECT_EQ(row.isBoolean != 0, booleans.count(row.id) == 1);
        EXPECT_EQ(row.isBoolean != 0, std::string(row.unitEn) == "boolean");
        EXPECT_EQ(row.isBoolean != 0, std::string(row.unitZh) == "布尔值");
    }
    const std::set<std::int64_t> masks = {2, 3, 10, 23};
    for (std::size_t i = 0; i < kGrblSettingCount; ++i) {
        EXPECT_EQ(std::string(kGrblSettings[i].unitEn) == "mask", masks.count(kGrblSettings[i].id) == 1)
            << kGrblSettings[i].id;
    }
}

// Ids in the gaps, below 0 or above 132 give null. 4294967296 is 2^32, whose low 32 bits are 0, a
// listed id, so a null result shows the id is not narrowed to 32 bits.
TEST(GrblSettingsCatalogue, LookupFindsOnlyListedNumbers) {
    ASSERT_NE(findGrblSetting(0), nullptr);
    EXPECT_STREQ(findGrblSetting(0)->nameEn, "Step pulse time");
    ASSERT_NE(findGrblSetting(132), nullptr);
    EXPECT_STREQ(findGrblSetting(132)->descriptionEn, "Maximum usable travel from machine origin on Z.");
    for (std::int64_t id : {-1LL, 7LL, 8LL, 9LL, 14LL, 33LL, 99LL, 133LL, 4294967296LL}) {
        EXPECT_EQ(findGrblSetting(id), nullptr) << id;
    }
}

// Language 0 yields the Chinese texts, while languages 1 to 4 all yield the English ones for these
// settings.
TEST(GrblSettingsCatalogue, DisplayTextsFollowTheInterfaceLanguage) {
    {
        LanguageGuard chinese(0);
        EXPECT_STREQ(grblSettingName(30), "最大主轴转速");
        EXPECT_STREQ(grblSettingUnit(30), "转速/功率刻度");
        EXPECT_STREQ(grblSettingDescription(1), "停止运动后延迟释放步进电机；255 表示始终保持。");
    }
    for (Language language : {1, 2, 3, 4}) {
        LanguageGuard other(language);
        EXPECT_STREQ(grblSettingName(30), "Maximum spindle speed");
        EXPECT_STREQ(grblSettingUnit(30), "RPM/power");
        EXPECT_STREQ(grblSettingDescription(1), "Delay before disabling steppers; 255 keeps them enabled.");
    }
}

// An unlisted id gets the translated unknown name and description and the unit "-". Id 7 falls in
// a gap of the table.
TEST(GrblSettingsCatalogue, UnknownNumbersGetTheUnknownTexts) {
    EXPECT_STREQ(grblSettingName(999), tr("config.unknown_parameter"));
    EXPECT_STREQ(grblSettingUnit(999), "-");
    EXPECT_STREQ(grblSettingDescription(7), tr("config.unknown_description"));
}
