// Reads a number the way GRBL does: optional sign, digits and one decimal point, no exponent.
#pragma once

#include <cstddef>
#include <string_view>

namespace vgrbl {

// Reads from text[pos] on; on success stores the value, moves pos past the number and returns true.
// At least one digit is needed. Digits beyond the eighth are dropped as GRBL drops them.
bool readGrblNumber(std::string_view text, std::size_t& pos, double& value);

}  // namespace vgrbl
