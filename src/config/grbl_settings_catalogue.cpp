/*
 * Holds a static table of GRBL setting numbers with Chinese and English names, units and
 * descriptions, and looks up text in the current interface language. findGrblSetting scans the
 * table linearly by id. The three text getters use it and take the Chinese field when
 * getLanguage() returns 0, otherwise the English one. An unknown id gets translated placeholder
 * text for its name and description and a literal "-" for its unit.
 */
#include "config/grbl_settings_catalogue.h"

#include "app/i18n.h"

// Each entry holds the id, then the Chinese and English name, unit and description, then a final
// flag that is 1 exactly for the entries whose unit is boolean. Ids such as 7 to 9 or 14 to 19 are
// absent, and only X, Y and Z appear in the 100 to 132 range.
const GrblSetting kGrblSettings[] = {
    {0, "步进脉冲时间", "Step pulse time", "微秒", "us", "每个步进脉冲保持高电平的时间。",
     "Duration of each step pulse.", 0},
    {1, "步进空闲延时", "Step idle delay", "毫秒", "ms", "停止运动后延迟释放步进电机；255 表示始终保持。",
     "Delay before disabling steppers; 255 keeps them enabled.", 0},
    {2, "步进脉冲反相", "Step pulse invert", "位掩码", "mask", "按轴反转步进脉冲信号。",
     "Axis bit mask for inverting step pulse signals.", 0},
    {3, "步进方向反相", "Step direction invert", "位掩码", "mask", "按轴反转电机运动方向。",
     "Axis bit mask for inverting motor directions.", 0},
    {4, "使能引脚反相", "Invert step enable", "布尔值", "boolean", "反转步进驱动器使能引脚电平。",
     "Invert the stepper enable pin.", 1},
    {5, "限位引脚反相", "Invert limit pins", "布尔值", "boolean", "反转全部限位开关输入电平。",
     "Invert all limit switch inputs.", 1},
    {6, "探针引脚反相", "Invert probe pin", "布尔值", "boolean", "反转探针输入电平。",
     "Invert the probe input pin.", 1},
    {10, "状态报告选项", "Status report options", "位掩码", "mask", "选择实时状态报告包含的数据。",
     "Select fields included in realtime status reports.", 0},
    {11, "路径拐角偏差", "Junction deviation", "mm", "mm", "控制连续线段通过拐角时的速度平滑程度。",
     "Controls cornering speed between consecutive moves.", 0},
    {12, "圆弧容差", "Arc tolerance", "mm", "mm", "控制圆弧插补允许的最大径向误差。",
     "Maximum radial error allowed for arc interpolation.", 0},
    {13, "英寸报告", "Report inches", "布尔值", "boolean", "以英寸而不是毫米报告位置和速度。",
     "Report position and rate values in inches.", 1},
    {20, "软限位", "Soft limits", "布尔值", "boolean", "启用基于最大行程的软限位检查；通常需要先回零。",
     "Enable travel-limit checks; normally requires homing.", 1},
    {21, "硬限位", "Hard limits", "布尔值", "boolean", "启用物理限位开关的硬限位保护。",
     "Enable protection from physical limit switches.", 1},
    {22, "回零循环", "Homing cycle", "布尔值", "boolean", "启用 GRBL 回零功能。",
     "Enable the GRBL homing cycle.", 1},
    {23, "回零方向反相", "Homing direction invert", "位掩码", "mask", "按轴反转回零搜索方向。",
     "Axis bit mask for inverting homing directions.", 0},
    {24, "回零定位速度", "Homing locate feed", "mm/min", "mm/min", "回零精确定位阶段使用的低速进给。",
     "Slow feed used for precise homing location.", 0},
    {25, "回零搜索速度", "Homing seek rate", "mm/min", "mm/min", "回零搜索限位开关时使用的速度。",
     "Seek rate used to find homing switches.", 0},
    {26, "回零去抖延时", "Homing debounce", "毫秒", "ms", "回零时限位开关信号的去抖等待时间。",
     "Debounce delay for homing switch signals.", 0},
    {27, "回零拉回距离", "Homing pull-off", "mm", "mm", "触发限位后离开开关的距离。",
     "Distance moved away after a homing switch triggers.", 0},
    {30, "最大主轴转速", "Maximum spindle speed", "转速/功率刻度", "RPM/power",
     "定义 S 指令的最大值；激光机通常将其作为最大功率刻度。", "Maximum S value; commonly the laser power scale.", 0},
    {31, "最小主轴转速", "Minimum spindle speed", "转速/功率刻度", "RPM/power", "定义 S 指令的最小值。",
     "Minimum S value.", 0},
    {32, "激光模式", "Laser mode", "布尔值", "boolean", "启用针对激光加工优化的动态功率行为。",
     "Enable laser-optimized dynamic power behavior.", 1},
    {100, "X 轴步数", "X steps per mm", "step/mm", "step/mm", "X 轴移动一毫米所需的步进脉冲数。",
     "Step pulses required for one millimeter on X.", 0},
    {101, "Y 轴步数", "Y steps per mm", "step/mm", "step/mm", "Y 轴移动一毫米所需的步进脉冲数。",
     "Step pulses required for one millimeter on Y.", 0},
    {102, "Z 轴步数", "Z steps per mm", "step/mm", "step/mm", "Z 轴移动一毫米所需的步进脉冲数。",
     "Step pulses required for one millimeter on Z.", 0},
    {110, "X 轴最大速度", "X maximum rate", "mm/min", "mm/min", "X 轴允许的最高移动速度。",
     "Maximum travel rate for X.", 0},
    {111, "Y 轴最大速度", "Y maximum rate", "mm/min", "mm/min", "Y 轴允许的最高移动速度。",
     "Maximum travel rate for Y.", 0},
    {112, "Z 轴最大速度", "Z maximum rate", "mm/min", "mm/min", "Z 轴允许的最高移动速度。",
     "Maximum travel rate for Z.", 0},
    {120, "X 轴加速度", "X acceleration", "mm/s^2", "mm/s^2", "X 轴运动加速度。", "Acceleration for X motion.", 0},
    {121, "Y 轴加速度", "Y acceleration", "mm/s^2", "mm/s^2", "Y 轴运动加速度。", "Acceleration for Y motion.", 0},
    {122, "Z 轴加速度", "Z acceleration", "mm/s^2", "mm/s^2", "Z 轴运动加速度。", "Acceleration for Z motion.", 0},
    {130, "X 轴最大行程", "X maximum travel", "mm", "mm", "X 轴从机器原点起的最大有效行程。",
     "Maximum usable travel from machine origin on X.", 0},
    {131, "Y 轴最大行程", "Y maximum travel", "mm", "mm", "Y 轴从机器原点起的最大有效行程。",
     "Maximum usable travel from machine origin on Y.", 0},
    {132, "Z 轴最大行程", "Z maximum travel", "mm", "mm", "Z 轴从机器原点起的最大有效行程。",
     "Maximum usable travel from machine origin on Z.", 0},
};

// Derived from sizeof, so adding or removing an entry updates the count without further edits; the
// table holds 34 entries.
const std::size_t kGrblSettingCount = sizeof(kGrblSettings) / sizeof(kGrblSettings[0]);

// A linear scan that does not depend on the table's ascending order. The first entry with a
// matching id wins.
const GrblSetting* findGrblSetting(std::int64_t id) {
    for (std::size_t i = 0; i < kGrblSettingCount; ++i) {
        if (kGrblSettings[i].id == id) return &kGrblSettings[i];
    }
    // Null for any id missing from the table, for example 7, 133 or a negative number.
    return nullptr;
}

namespace {

// Language index 0 selects the Chinese fields, and every other index the English ones.
bool chineseInterface() { return getLanguage() == 0; }

}  // namespace

const char* grblSettingName(std::int64_t id) {
    const GrblSetting* setting = findGrblSetting(id);
    // The returned pointer comes either from tr or from the static table; strings from the table
    // last for the whole run.
    if (setting == nullptr) return tr("config.unknown_parameter");
    return chineseInterface() ? setting->nameZh : setting->nameEn;
}

const char* grblSettingUnit(std::int64_t id) {
    const GrblSetting* setting = findGrblSetting(id);
    // Unlike the name and description, the fallback unit is not translated.
    if (setting == nullptr) return "-";
    return chineseInterface() ? setting->unitZh : setting->unitEn;
}

const char* grblSettingDescription(std::int64_t id) {
    const GrblSetting* setting = findGrblSetting(id);
    // Only the description has its own unknown placeholder key; the name uses
    // config.unknown_parameter.
    if (setting == nullptr) return tr("config.unknown_description");
    return chineseInterface() ? setting->descriptionZh : setting->descriptionEn;
}
