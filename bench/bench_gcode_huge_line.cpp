// Loading a file that is one huge line (a broken export, a binary picked by mistake): the memory the
// program holds once it is loaded, the peak while loading, and what a frame of the queue table copies.
//   bench_gcode_huge_line [MEGABYTES]   writes a file of a G-code word and a comment of that size
//                                       (300 unless given) between two short lines, loads it and prints
//                                       the figures
#include "gcode/program_file.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "process_status.h"

int main(int argc, char** argv) {
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 300;
    const std::string path = (std::filesystem::temp_directory_path() / ("bench-huge-line-" + std::to_string(::getpid()) + ".nc")).string();
    {
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out) return 1;
        std::fputs("G21\nG1 X1 F100 (", out);
        const std::string block(1 << 20, 'x');
        for (long i = 0; i < megabytes; ++i) std::fwrite(block.data(), 1, block.size(), out);
        std::fputs(")\nM30\n", out);
        std::fclose(out);
    }
    const long before = processStatusKiB("VmRSS");
    const auto start = std::chrono::steady_clock::now();
    LoadedProgram program = loadProgramFile(path);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::filesystem::remove(path);
    if (!program.opened) return 1;
    const long held = processStatusKiB("VmRSS") - before;
    const long peak = processStatusKiB("VmHWM") - before;
    // What the queue table copies each frame: the rows in sight, here the whole short program.
    std::size_t frameBytes = 0;
    for (const ProgramLine& line : program.lines) frameBytes += line.text.size();
    std::printf("file %ld MB in one line: loaded in %.2f s, %zu lines, longest kept %zu bytes (cut: %s)\n", megabytes,
                seconds, program.lines.size(), program.lines.size() > 1 ? program.lines[1].text.size() : 0,
                program.lines.size() > 1 && program.lines[1].text.size() < std::size_t(megabytes) << 20 ? "yes" : "no");
    std::printf("memory held once loaded: %ld KiB; peak growth while loading: %ld KiB; a queue table frame copies %zu bytes\n",
                held, peak, frameBytes);
    return 0;
}
