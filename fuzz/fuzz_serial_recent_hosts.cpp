// The recent hosts file: any text loads into a short list of distinct addresses that read back as
// network addresses.
#include "serial/network_address.h"
#include "serial/recent_hosts.h"

#include <algorithm>
#include <cstdlib>

#include "fuzz_file_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> hosts = loadRecentHosts(writeFuzzInput(data, size));
    for (std::size_t i = 0; i < hosts.size(); ++i) {
        if (!serial::parseNetworkAddress(hosts[i])) std::abort();
        if (std::count(hosts.begin(), hosts.end(), hosts[i]) != 1) std::abort();
    }
    if (!hosts.empty()) rememberHost(hosts, hosts.back());
    return 0;
}
