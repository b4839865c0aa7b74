// The time estimate against the virtual controller's run time, for the generated corpus at GRBL's
// default settings (without and with laser mode) and at fast laser settings. Each job is streamed the way the client streams it
// (character counting in the 128-byte receive buffer, a 5 ms worker cycle, 115200 baud) to the in-process
// controller model in simulated time, and timed from the first byte to the machine standing idle.
// A second table changes the overrides half-way through each job (feed to 150 % and to 50 %, rapids to 50 %
// and 25 %) and compares the remaining time the client then shows, planned again from the current line,
// with the run's actual rest, and with the remaining time of the estimate made at 100 % (what the client
// showed before it followed the overrides).
//   bench_gcode_estimate              prints the tables: job, settings, estimate, measured, error
//   bench_gcode_estimate --write DIR  also writes the corpus files into DIR
#include "estimate_corpus.h"

#include "gcode/program_line.h"
#include "gcode/time_estimate.h"
#include "virtual_grbl/controller.h"

#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double kStep = 0.001;             // simulated seconds per step
constexpr double kWorkerCycle = 0.005;      // the client's pause between send steps
constexpr double kBytesPerSecond = 11520;   // 115200 baud
constexpr int kReceiveBuffer = 128;

struct Profile {
    const char* name;
    std::vector<std::pair<int, double>> settings;
};

const Profile kProfiles[] = {
    {"GRBL defaults", {}},
    {"defaults+laser", {{32, 1}}},
    {"fast laser",
     {{100, 80}, {101, 80}, {102, 400}, {110, 8000}, {111, 8000}, {112, 1000}, {120, 1500}, {121, 1500}, {122, 100},
      {32, 1}}},
};

bool isProgramEnd(const std::string& text) {
    return text.find("M30") != std::string::npos || text.find("M2\n") != std::string::npos;
}

// Override bytes sent once `atLine` lines are answered, and when that was.
struct OverrideChangeRun {
    size_t atLine = 0;
    std::string bytes;
    double changedAt = -1;  // simulated seconds
};

// Streams the lines to a controller with the profile's settings; returns the simulated seconds from the
// first byte sent to the controller standing idle with every line answered.
double measure(const std::vector<ProgramLine>& lines, const Profile& profile, OverrideChangeRun* change = nullptr) {
    vgrbl::Settings settings;
    for (const auto& [id, value] : profile.settings) settings.store(id, value);
    vgrbl::Controller controller(settings);
    controller.setRecording(false);
    controller.takeOutput();

    std::deque<int> inFlight;  // bytes of each unanswered line
    int bytesInFlight = 0;
    std::string wire;          // bytes written, not yet through the serial line
    double credit = 0, nextCycle = 0, now = 0;
    size_t next = 0, answered = 0, sendable = lines.size();
    for (size_t i = 0; i < lines.size(); ++i) {
        if (isProgramEnd(lines[i].text + "\n")) {
            sendable = i + 1;
            break;
        }
    }
    while (now < 24 * 3600) {
        if (now >= nextCycle - 1e-12) {
            nextCycle += kWorkerCycle;
            while (next < sendable) {
                const int bytes = int(lines[next].text.size()) + 1;
                if (bytesInFlight != 0 && bytesInFlight + bytes >= kReceiveBuffer) break;
                wire += lines[next].text + "\n";
                inFlight.push_back(bytes);
                bytesInFlight += bytes;
                ++next;
            }
        }
        credit += kBytesPerSecond * kStep;
        const size_t deliver = std::min(wire.size(), size_t(credit));
        if (deliver > 0) {
            controller.receive(std::string_view(wire).substr(0, deliver));
            wire.erase(0, deliver);
            credit -= double(deliver);
        }
        if (wire.empty()) credit = std::min(credit, 1.0);
        controller.advance(kStep);
        now += kStep;
        const std::string said = controller.takeOutput();
        for (size_t at = said.find("ok\r\n"); at != std::string::npos; at = said.find("ok\r\n", at + 1)) {
            bytesInFlight -= inFlight.front();
            inFlight.pop_front();
            ++answered;
        }
        if (change && change->changedAt < 0 && answered >= change->atLine) {
            controller.receive(change->bytes);  // real-time bytes skip the receive buffer's queue
            change->changedAt = now;
        }
        if (said.find("error") != std::string::npos) std::fprintf(stderr, "controller refused a line: %s", said.c_str());
        if (answered == sendable && !controller.busy() && controller.stateText() == "Idle") return now;
    }
    return now;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<corpus::Job> jobs = corpus::all();
    if (argc == 3 && std::string(argv[1]) == "--write") {
        for (const corpus::Job& job : jobs) std::ofstream(std::string(argv[2]) + "/" + job.name + ".nc") << job.text;
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: %s [--write DIR]\n", argv[0]);
        return 2;
    }
    std::printf("%-10s %6s  %-14s %11s %11s %8s\n", "job", "lines", "settings", "estimate s", "measured s", "error");
    double worst = 0;
    for (const corpus::Job& job : jobs) {
        const std::vector<ProgramLine> lines = parseProgramLines(job.text, true, true).lines;
        for (const Profile& profile : kProfiles) {
            MotionSettings settings;
            for (const auto& [id, value] : profile.settings) setMotionSetting(settings, id, value);
            std::vector<ProgramLine> estimated = lines;
            const double estimate = estimateProgramTime(estimated, settings);
            const double measured = measure(lines, profile);
            const double error = (estimate - measured) / measured * 100;
            worst = std::max(worst, std::fabs(error));
            std::printf("%-10s %6zu  %-14s %11.2f %11.2f %+7.2f%%\n", job.name.c_str(), lines.size(), profile.name,
                        estimate, measured, error);
        }
    }
    std::printf("largest error %.2f%%\n", worst);

    struct Change {
        const char* name;
        std::string bytes;
        int feed, rapid;
    };
    const Change changes[] = {{"feed 150%", std::string(5, '\x91'), 150, 100},
                              {"feed 50%", std::string(5, '\x92'), 50, 100},
                              {"rapid 50%", std::string(1, '\x96'), 100, 50},
                              {"rapid 25%", std::string(1, '\x97'), 100, 25}};
    std::printf("\nremaining time after an override change half-way\n");
    std::printf("%-10s %-14s %-10s %11s %11s %8s %13s %8s\n", "job", "settings", "change", "planned s", "measured s",
                "error", "at 100 % s", "error");
    double worstPlanned = 0, worstUnplanned = 0;
    for (const corpus::Job& job : jobs) {
        const std::vector<ProgramLine> lines = parseProgramLines(job.text, true, true).lines;
        for (const Profile* profile : {&kProfiles[0], &kProfiles[2]})
        for (const Change& c : changes) {
            MotionSettings settings;
            for (const auto& [id, value] : profile->settings) setMotionSetting(settings, id, value);
            OverrideChangeRun run;
            run.atLine = lines.size() / 2;
            run.bytes = c.bytes;
            const double end = measure(lines, *profile, &run);
            const double measured = end - run.changedAt;
            const size_t k = run.atLine;  // the client re-plans from the first line not answered
            std::vector<ProgramLine> unplanned = lines, planned = lines;
            const double unplannedTotal = estimateProgramTime(unplanned, settings);
            const double plannedTotal = estimateProgramTime(planned, settings, {{k, c.feed, c.rapid}});
            const double unplannedLeft = unplannedTotal - (k > 0 ? unplanned[k - 1].cumulativeSeconds : 0);
            const double plannedLeft = plannedTotal - (k > 0 ? planned[k - 1].cumulativeSeconds : 0);
            const double plannedError = (plannedLeft - measured) / measured * 100;
            const double unplannedError = (unplannedLeft - measured) / measured * 100;
            worstPlanned = std::max(worstPlanned, std::fabs(plannedError));
            worstUnplanned = std::max(worstUnplanned, std::fabs(unplannedError));
            std::printf("%-10s %-14s %-10s %11.2f %11.2f %+7.2f%% %13.2f %+7.2f%%\n", job.name.c_str(), profile->name,
                        c.name, plannedLeft, measured, plannedError, unplannedLeft, unplannedError);
        }
    }
    std::printf("largest error planned again %.2f%%, at 100 %% %.2f%%\n", worstPlanned, worstUnplanned);
    return 0;
}
