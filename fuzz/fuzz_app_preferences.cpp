// The key=value files of the data folder and the interface preferences read from one: any text reads
// without failing, and the zoom comes back within its range.
#include "app/key_value_file.h"
#include "app/ui_preferences.h"

#include <cstdlib>

#include "fuzz_file_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = writeFuzzInput(data, size);
    for (const auto& entry : readKeyValueFile(path)) {
        if (entry.first.find('\n') != std::string::npos || entry.second.find('\n') != std::string::npos) std::abort();
    }
    const UiPreferences preferences = readUiPreferences(path);
    if (preferences.zoomPercent < 80 || preferences.zoomPercent > 200) std::abort();
    return 0;
}
