// The tool change and probe settings files: any text reads into settings that, sanitised, hold only
// finite numbers.
#include "machine/probe_settings.h"
#include "machine/tool_change_settings.h"

#include <cmath>
#include <cstdlib>

#include "fuzz_file_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = writeFuzzInput(data, size);
    ToolChangeSettings toolChange;
    readToolChangeSettingsFile(path, toolChange);
    sanitizeToolChangeSettings(toolChange);
    missingToolChangeSetting(toolChange);
    if (!std::isfinite(toolChange.safeZ) || !std::isfinite(toolChange.probeFeed) || !std::isfinite(toolChange.probeDepth))
        std::abort();
    ProbeSettings probe;
    readProbeSettingsFile(path, probe);
    sanitizeProbeSettings(probe);
    if (!std::isfinite(probe.plateThickness) || !std::isfinite(probe.toolDiameter)) std::abort();
    return 0;
}
