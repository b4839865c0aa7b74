/*
 * Keeps GRBL's "$" settings in a map that is seeded from a fixed table of ids, kinds and the
 * defaults of two profiles. store checks and coerces a write according to the setting's kind and
 * keeps soft limits tied to homing. dump formats every entry in table order according to its kind.
 * An id that is not in the map reads as 0.
 */
#include "settings.h"

#include "grbl_codes.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace vgrbl {

namespace {

// The kind decides how store coerces a value and how dump prints it.
enum class Kind { Integer, Boolean, Decimal, Rpm };

struct SettingInfo {
    int id;
    Kind kind;
    double grblDefault;
    double routerDefault;
};

// GRBL's order in the "$$" dump. Axis settings: steps/mm, max rate mm/min, acceleration mm/s^2, travel mm.
constexpr SettingInfo kSettings[] = {
    {0, Kind::Integer, 10, 10},          {1, Kind::Integer, 25, 25},          {2, Kind::Integer, 0, 0},
    {3, Kind::Integer, 0, 0},            {4, Kind::Boolean, 0, 0},            {5, Kind::Boolean, 0, 0},
    {6, Kind::Boolean, 0, 0},            {10, Kind::Integer, 1, 1},           {11, Kind::Decimal, 0.010, 0.010},
    {12, Kind::Decimal, 0.002, 0.002},   {13, Kind::Boolean, 0, 0},           {20, Kind::Boolean, 0, 0},
    {21, Kind::Boolean, 0, 0},           {22, Kind::Boolean, 0, 0},           {23, Kind::Integer, 0, 0},
    {24, Kind::Decimal, 25, 100},        {25, Kind::Decimal, 500, 1000},      {26, Kind::Integer, 250, 250},
    {27, Kind::Decimal, 1, 1},           {30, Kind::Rpm, 1000, 1000},         {31, Kind::Rpm, 0, 0},
    {32, Kind::Boolean, 0, 0},           {100, Kind::Decimal, 250, 800},      {101, Kind::Decimal, 250, 800},
    {102, Kind::Decimal, 250, 800},      {110, Kind::Decimal, 500, 2000},     {111, Kind::Decimal, 500, 2000},
    {112, Kind::Decimal, 500, 800},      {120, Kind::Decimal, 10, 100},       {121, Kind::Decimal, 10, 100},
    {122, Kind::Decimal, 10, 50},        {130, Kind::Decimal, 200, 300},      {131, Kind::Decimal, 200, 180},
    {132, Kind::Decimal, 200, 45},
};
static_assert(std::size(kSettings) == 34, "GRBL 1.1 has 34 settings");

// Linear search over the table; returns nullptr for an id it does not hold, such as 7.
const SettingInfo* findSetting(int id) {
    for (const SettingInfo& info : kSettings) {
        if (info.id == id) return &info;
    }
    return nullptr;
}

// GRBL keeps these in one byte: the value is truncated and wraps like an 8-bit register.
double toByte(double value) { return std::fmod(std::trunc(value), 256.0); }

}  // namespace

// Every table id gets a value here, so has() is true for exactly those ids.
Settings::Settings(Profile profile) : profile_(profile) {
    for (const SettingInfo& info : kSettings)
        values_[info.id] = profile == Profile::Grbl ? info.grblDefault : info.routerDefault;
}

double Settings::value(int id) const {
    auto it = values_.find(id);
    return it == values_.end() ? 0.0 : it->second;
}

int Settings::store(double id, double value) {
    // Ids above 255 are rejected before the cast to int; an id such as 100.7 truncates to 100.
    if (id > 255) return status::kInvalidStatement;
    if (value < 0.0) return status::kNegativeValue;
    const SettingInfo* info = findSetting(static_cast<int>(std::trunc(id)));
    if (info == nullptr) return status::kInvalidStatement;
    double stored = value;
    switch (info->kind) {
    // For example, 300.9 truncates to 300 and is stored as 44.
    case Kind::Integer: stored = toByte(value); break;
    // Any value whose byte form is nonzero is stored as 1; 256 wraps to 0 and is stored as 0.
    case Kind::Boolean: stored = toByte(value) != 0.0 ? 1.0 : 0.0; break;
    case Kind::Decimal:
    case Kind::Rpm: break;
    }
    // The check runs after coercion, so $0=259 wraps to 3 and is accepted, while $0=2 is refused.
    if (info->id == 0 && stored < 3) return status::kSettingStepPulseMin;
    // Soft limits ($20) can be switched on only while homing ($22) is already on.
    if (info->id == 20 && stored != 0.0 && !flag(22)) return status::kSoftLimitError;
    values_[info->id] = stored;
    // Switching homing off also clears soft limits, so the rule checked above keeps holding.
    if (info->id == 22 && stored == 0.0) values_[20] = 0.0;  // soft limits need homing
    return status::kOk;
}

// Integers and booleans print without decimals, decimals with three places such as "$11=0.010",
// and rpm values rounded to whole numbers.
std::string Settings::dump() const {
    std::string out;
    char line[128];  // a value has at most the 79 characters of a line
    for (const SettingInfo& info : kSettings) {
        const double v = value(info.id);
        switch (info.kind) {
        case Kind::Integer:
        case Kind::Boolean: std::snprintf(line, sizeof line, "$%d=%d\r\n", info.id, static_cast<int>(v)); break;
        case Kind::Decimal: std::snprintf(line, sizeof line, "$%d=%.3f\r\n", info.id, v); break;
        case Kind::Rpm: std::snprintf(line, sizeof line, "$%d=%.0f\r\n", info.id, v); break;
        }
        out += line;
    }
    return out;
}

}  // namespace vgrbl
