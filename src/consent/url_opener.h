// Opening a web address in the default browser, guarded so that only http and https addresses are opened.
#pragma once

#include <functional>
#include <string>

// Hands an address that passed the checks to the desktop; true when that succeeded.
using UrlOpener = std::function<bool(const std::string& url)>;

// True for text that starts with "https://" or "http://", is valid UTF-8 and holds no control character.
bool isOpenableUrl(const std::string& text);

// Opens `text` with the current opener when isOpenableUrl allows it; false when refused or when the opener
// fails. Never shows an error.
bool openUrl(const std::string& text);

// The product website, opened by the Studio header's brand link.
inline constexpr const char* kProductWebsiteUrl = "https://www.brovane.com/";

// Replaces the opener (tests install a fake one) and returns the previous one.
UrlOpener setUrlOpener(UrlOpener opener);

// The desktop opener: starts "xdg-open" found on PATH with the address as its one argument, without a
// shell and without passing on any file descriptor but 0, 1 and 2. True when the process was started;
// the process is reaped in the background.
bool launchWithXdgOpen(const std::string& url);
