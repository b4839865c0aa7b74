// Matching file names against the glob patterns of a dialog's filter rows.
#pragma once

#include <string>

#include "ui/file_dialog/file_request.h"

// '*' matches any run of characters, '?' one character; letters match regardless of ASCII case.
// "*.*" matches every name, also one without a dot, as users of the pattern expect.
bool matchesPattern(const std::string& name, const std::string& pattern);
// Whether the name matches any pattern of the filter row.
bool matchesFilter(const std::string& name, const FileFilter& filter);
