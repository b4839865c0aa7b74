// The network controllers the user connected to, newest first, kept in the data folder.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

constexpr std::size_t kMaxRecentHosts = 8;

// The addresses stored in `path` ("host1=..." lines), valid ones only, in their order.
std::vector<std::string> loadRecentHosts(const std::string& path);
bool saveRecentHosts(const std::string& path, const std::vector<std::string>& hosts);
// Puts `address` first, drops an older copy of it and what is beyond kMaxRecentHosts.
void rememberHost(std::vector<std::string>& hosts, const std::string& address);
