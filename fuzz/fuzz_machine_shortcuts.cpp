// The key map file: any text loads into a map in which no two actions share a key chord.
#include "machine/shortcut_map.h"

#include <cstdlib>

#include "fuzz_file_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ShortcutMap map = loadShortcutMap(writeFuzzInput(data, size));
    for (int i = 0; i < kShortcutActionCount; ++i) {
        const KeyChord& chord = map.keys[static_cast<std::size_t>(i)];
        for (int j = i + 1; j < kShortcutActionCount; ++j) {
            if (chord.key != 0 && chord == map.keys[static_cast<std::size_t>(j)]) std::abort();
        }
    }
    return 0;
}
