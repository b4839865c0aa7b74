// file:// URIs, as the desktop portal answers with them, turned into local paths.
#pragma once

#include <optional>
#include <string>

// "file:///home/a/My%20Part.nc" -> "/home/a/My Part.nc" (also "file://localhost/..."); nullopt for other
// schemes or hosts, a malformed escape or an escaped NUL.
std::optional<std::string> pathFromFileUri(const std::string& uri);
