// The macro file: whatever it holds loads into named macros whose checks and fills never fail hard; a
// refused fill sends nothing.
#include "machine/macro.h"

#include <cstdlib>

#include "fuzz_file_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<Macro> macros = loadMacros(writeFuzzInput(data, size));
    MacroMachineState state;
    for (const Macro& macro : macros) {
        if (macro.name.find_first_not_of(" \t") == std::string::npos) std::abort();
        checkMacro(macro);
        const MacroFill fill = fillMacro(macro, state);
        if (fill.problem && !fill.lines.empty()) std::abort();
    }
    return 0;
}
