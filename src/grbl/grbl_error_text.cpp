// GRBL 1.1's "error:N" codes as texts for the operator.
#include <cstdlib>
#include <string>

#include "app/i18n.h"
#include "grbl/dry_run.h"

// Codes 1–17 and 20–38 have their own text under "grbl_error.N"; 0, 18, 19 and anything else get
// the generic text with the number.
std::string grblErrorText(int code) {
    const bool known = (code >= 1 && code <= 17) || (code >= 20 && code <= 38);
    if (!known) return formatMessage("grbl_error.unknown", std::to_string(code));
    const std::string key = "grbl_error." + std::to_string(code);
    return tr(key.c_str());
}

// "error:9" gives 9; the result is 0 when the line is not an error, has no digits after "error:",
// or holds a number outside 0..255.
int grblErrorCode(const std::string& answer) {
    if (answer.rfind("error:", 0) != 0) return 0;
    const char* digits = answer.c_str() + 6;
    char* end = nullptr;
    const long code = std::strtol(digits, &end, 10);
    return (end == digits || code < 0 || code > 255) ? 0 : static_cast<int>(code);
}
