#include "serial/recent_hosts.h"

#include <algorithm>

#include "app/key_value_file.h"
#include "serial/network_address.h"

std::vector<std::string> loadRecentHosts(const std::string& path) {
    const auto entries = readKeyValueFile(path);
    std::vector<std::string> hosts;
    for (std::size_t i = 1; i <= kMaxRecentHosts; ++i) {
        const auto found = entries.find("host" + std::to_string(i));
        if (found == entries.end()) continue;
        // A file edited by hand is read like typed input: only valid addresses, in canonical form.
        if (const auto address = serial::parseNetworkAddress(found->second)) {
            const std::string text = serial::formatNetworkAddress(*address);
            if (std::find(hosts.begin(), hosts.end(), text) == hosts.end()) hosts.push_back(text);
        }
    }
    return hosts;
}

bool saveRecentHosts(const std::string& path, const std::vector<std::string>& hosts) {
    KeyValueEntries entries;
    for (std::size_t i = 0; i < hosts.size() && i < kMaxRecentHosts; ++i) {
        entries.emplace_back("host" + std::to_string(i + 1), hosts[i]);
    }
    return writeKeyValueFile(path, entries);
}

void rememberHost(std::vector<std::string>& hosts, const std::string& typed) {
    const std::string address = typed;  // `typed` may be one of the hosts, which the erase moves
    hosts.erase(std::remove(hosts.begin(), hosts.end(), address), hosts.end());
    hosts.insert(hosts.begin(), address);
    if (hosts.size() > kMaxRecentHosts) hosts.resize(kMaxRecentHosts);
}
