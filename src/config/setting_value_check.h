// The check a setting value must pass before it may be written to the controller.
#pragma once

#include <cstdint>
#include <string>

// True when `value` may be written as setting `id`. On entry `error` is emptied; a rejected value
// leaves one of the fixed English messages in it:
//   "Value is empty or contains an invalid character"
//   "Value must be a non-negative number"
//   "Boolean settings accept only 0 or 1"
// Catalogue settings take a non-negative decimal number (0 or 1 for booleans). Settings the catalogue
// does not list take any text without line breaks, "=", or a byte the controller acts on at once
// ("?", "!", "~", 0x18, bytes from 0x80).
bool validateSettingValue(std::int64_t id, const std::string& value, std::string& error);
