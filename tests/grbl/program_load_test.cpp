/*
 * Tests that load a G-code file into CncController in three ways: directly with loadProgram,
 * through openProgramFile, and as a background load. openProgramFile also sets the globals
 * currentProgramPath, programLineCount and programSizeText and the recent-files list. A background
 * load is started by startProgramLoad and installed by finishProgramLoad. HeldSideWork pauses it
 * inside build so the client can be checked half-way, and ProgramInUse records what the old
 * program must still look like. Until the install, the old lines, generation, estimate, path and
 * recent entry stay as they were. A cancelled or failed load keeps them and frees the load for the
 * next start.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <string>

#include "app/i18n.h"
#include "gcode/time_estimate.h"
#include "grbl/cnc_controller.h"
#include "grbl/program_document.h"
#include "support/scoped_env.h"
#include "support/wait_until.h"

using testsupport::TempDir;

namespace {

// Binary mode writes "\r\n" byte for byte. The temporary stream closes at the end of the
// statement, so the file is complete before the next line reads it.
void writeFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Only the tail of the newest entry is compared, so the time stamp in front of each console entry
// does not matter. An empty console gives false, and the size check keeps compare from starting
// before the entry does.
bool consoleEndsWith(const CncController& client, const std::string& text) {
    const auto lines = client.copyConsole();
    return !lines.empty() && lines.back().size() >= text.size() &&
           lines.back().compare(lines.back().size() - text.size(), text.size(), text) == 0;
}

}  // namespace

TEST(ProgramLoad, ReplacesTheProgramWithLinesBoundsAndEstimate) {
    TempDir temp;
    const std::string path = temp.file("job.nc");
    // Six file lines give three program lines. The first loses its leading spaces and its \r but
    // keeps its trailing comment. The semicolon line, the line that opens with a parenthesised
    // comment and the empty line are all dropped.
    writeFile(path, "  G0 X10 (move)\r\n; comment\n(only a comment) G1 X99\n\ng1 x5 y5 f600\nG0 X0 Y0\n");
    CncController client;
    ASSERT_TRUE(client.loadProgram(path));
    const auto lines = client.copyProgramLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "G0 X10 (move)");
    EXPECT_EQ(lines[0].number, 1);
    EXPECT_EQ(lines[1].text, "g1 x5 y5 f600");
    // Numbers are one-based file lines, so dropped lines leave a gap: 1, then 5.
    EXPECT_EQ(lines[1].number, 5) << "the file's own line number";
    const auto compatibility = client.getCompatibility();
    ASSERT_NE(compatibility, nullptr);
    EXPECT_TRUE(compatibility->checked);
    EXPECT_EQ(compatibility->dialect, grbl11Dialect()) << "not connected: checked for GRBL 1.1";
    const ProgramBounds bounds = client.getProgramBounds();
    EXPECT_TRUE(bounds.valid);
    // X spans 0 to 10, and Y reaches 5 only through the lowercase g1 line, so lowercase words are
    // read as moves.
    EXPECT_FLOAT_EQ(bounds.minX, 0.0f);
    EXPECT_FLOAT_EQ(bounds.maxX, 10.0f);
    EXPECT_FLOAT_EQ(bounds.maxY, 5.0f);
    // Estimated with GRBL's default settings while no controller has told its own.
    std::vector<ProgramLine> estimated = lines;
    // estimateProgramTime fills cumulativeSeconds in the copy, which is why a copy is taken. The
    // client's lines must match it element for element.
    const double expected = estimateProgramTime(estimated, MotionSettings());
    EXPECT_GT(expected, 0);
    EXPECT_DOUBLE_EQ(client.remainingSeconds(), expected);
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].cumulativeSeconds, estimated[i].cumulativeSeconds);
}

TEST(ProgramLoad, AFileThatCannotBeOpenedLeavesAnEmptyProgram) {
    TempDir temp;
    const std::string path = temp.file("job.nc");
    writeFile(path, "G0 X1\n");
    CncController client;
    ASSERT_TRUE(client.loadProgram(path));
    // A failed load also clears the one-line program loaded before it, and the console's newest
    // entry names the missing file.
    EXPECT_FALSE(client.loadProgram(temp.file("missing.nc")));
    EXPECT_EQ(client.programLineCount(), 0);
    EXPECT_FALSE(client.getProgramBounds().valid);
    EXPECT_EQ(client.remainingSeconds(), 0.0);
    EXPECT_TRUE(consoleEndsWith(client, formatMessage("log.open_file_failed", temp.file("missing.nc"))));
}

TEST(ProgramOpen, TakesLineCountSizeAndRecentFiles) {
    TempDir temp;
    const std::string path = temp.file("big.nc");
    // 3145728 bytes is 3 × 1024 × 1024, shown as "3.00 MB". The file is one G0 line, then spaces
    // up to a final newline, so it counts as one line.
    std::string text(3145728, ' ');
    text.replace(0, 6, "G0 X1\n");
    text.back() = '\n';
    writeFile(path, text);
    RecentFiles recent(temp.file("recent"));
    CncController client;

    EXPECT_FALSE(openProgramFile(client, temp.file("missing.nc"), recent));
    // The folder exists but is not a file, so it is refused like the missing one.
    EXPECT_FALSE(openProgramFile(client, temp.path().string(), recent));
    EXPECT_TRUE(currentProgramPath.empty()) << "an unreadable file or a folder changes nothing";
    EXPECT_TRUE(recent.paths().empty());

    ASSERT_TRUE(openProgramFile(client, path, recent));
    EXPECT_EQ(currentProgramPath, path);
    EXPECT_EQ(programLineCount, 1);
    EXPECT_EQ(programSizeText, "3.00 MB");
    ASSERT_EQ(recent.paths().size(), 1u);
    EXPECT_EQ(recent.paths().front(), path);
}

namespace {

// The viewer's part of a background load, stand-in: holds the load on its thread until released, and
// fails it when asked to.
class HeldSideWork : public LoadSideWork {
public:
    // With fail set, build still records built and then throws.
    explicit HeldSideWork(bool fail = false) : fail_(fail) {}
    // build signals its entry and then blocks the loading thread until release(). built is set
    // only after that, so it reads 0 while the load is held.
    void build(const std::vector<ProgramLine>& lines) override {
        std::unique_lock<std::mutex> lock(mutex_);
        entered_ = true;
        changed_.notify_all();
        // The predicate covers spurious wakeups and a release() that came before the wait.
        changed_.wait(lock, [&] { return released_; });
        built = lines.size();
        if (fail_) throw std::runtime_error("no memory for the preview");
    }
    // adopted stays 0 unless a load is installed; the failure cases check exactly that.
    void adopt(uint64_t generation) override { adopted = generation; }
    bool waitEntered() {
        std::unique_lock<std::mutex> lock(mutex_);
        // The wait is limited to five seconds, so a load that never reaches build fails the test
        // instead of hanging it.
        return changed_.wait_for(lock, std::chrono::seconds(5), [&] { return entered_; });
    }
    void release() {
        std::lock_guard<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }

    size_t built = 0;
    uint64_t adopted = 0;

private:
    const bool fail_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool entered_ = false, released_ = false;
};

// A client holding a two-line program opened as the operator would, and a second file to load over it.
struct ProgramInUse {
    TempDir temp;
    RecentFiles recent{temp.file("recent")};
    CncController client;
    std::string oldPath = temp.file("old.nc");
    std::string newPath = temp.file("new.nc");
    uint64_t oldGeneration = 0;
    double oldRemaining = 0;

    // EXPECT rather than ASSERT, because a constructor cannot return early. The generation and
    // estimate are recorded for expectOldProgramWhole.
    ProgramInUse() {
        writeFile(oldPath, "G0 X10 Y10\nG1 X20 F600\n");
        writeFile(newPath, "G0 X1\nG1 X2 F300\nG1 X3\n");
        EXPECT_TRUE(openProgramFile(client, oldPath, recent));
        oldGeneration = client.getProgramGeneration();
        oldRemaining = client.remainingSeconds();
        EXPECT_GT(oldRemaining, 0);
    }
    // Checks every place the program lives: the client's lines, generation and estimate, the path
    // and line-count globals, and the first recent entry.
    void expectOldProgramWhole() const {
        const auto lines = client.copyProgramLines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[1].text, "G1 X20 F600");
        EXPECT_EQ(client.getProgramGeneration(), oldGeneration);
        EXPECT_EQ(client.remainingSeconds(), oldRemaining);
        EXPECT_EQ(currentProgramPath, oldPath);
        EXPECT_EQ(programLineCount, 2);
        EXPECT_EQ(recent.paths().front(), oldPath);
    }
};

}  // namespace

TEST(BackgroundLoad, TheOldProgramStaysWholeUntilTheNewOneIsInstalledInOneStep) {
    ProgramInUse use;
    BackgroundProgramLoad load;
    auto side = std::make_shared<HeldSideWork>();
    ASSERT_TRUE(startProgramLoad(use.client, load, use.newPath, side));
    ASSERT_TRUE(side->waitEntered());

    // Half-way: the client still holds the old program, whole, and a second load is not started.
    use.expectOldProgramWhole();
    // While a load is busy, a second start is refused and finishProgramLoad returns None without
    // changing anything.
    EXPECT_FALSE(startProgramLoad(use.client, load, use.oldPath));
    EXPECT_EQ(finishProgramLoad(use.client, load, use.recent), LoadOutcome::None);
    use.expectOldProgramWhole();

    side->release();
    // finishProgramLoad is called only once finished() is true, so Opened is the result of this
    // one step.
    ASSERT_TRUE(testsupport::waitUntil([&] { return load.finished(); }));
    EXPECT_EQ(finishProgramLoad(use.client, load, use.recent), LoadOutcome::Opened);
    const auto lines = use.client.copyProgramLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].text, "G1 X3");
    EXPECT_EQ(side->built, 3u) << "the side work had the new lines";
    EXPECT_EQ(side->adopted, use.client.getProgramGeneration()) << "and takes them as the client's new generation";
    EXPECT_GT(use.client.getProgramGeneration(), use.oldGeneration);
    std::vector<ProgramLine> estimated = lines;
    // Called without settings, unlike the direct-load test, which passes MotionSettings().
    EXPECT_DOUBLE_EQ(use.client.remainingSeconds(), estimateProgramTime(estimated));
    EXPECT_EQ(currentProgramPath, use.newPath);
    EXPECT_EQ(programLineCount, 3);
    EXPECT_EQ(use.recent.paths().front(), use.newPath);
    EXPECT_FALSE(load.busy());
}

TEST(BackgroundLoad, ACancelledOrFailedLoadLeavesTheOldProgramAsItWas) {
    struct Case {
        const char* name;
        bool cancel;
        bool fail;
        LoadOutcome outcome;
    };
    // Cancellation takes precedence: a load cancelled while it fails still gives Cancelled, with
    // no open-file message.
    for (const Case& c : {Case{"cancelled", true, false, LoadOutcome::Cancelled},
                          Case{"failed", false, true, LoadOutcome::Failed},
                          Case{"cancelled as it failed", true, true, LoadOutcome::Cancelled}}) {
        SCOPED_TRACE(c.name);
        ProgramInUse use;
        BackgroundProgramLoad load;
        auto side = std::make_shared<HeldSideWork>(c.fail);
        ASSERT_TRUE(startProgramLoad(use.client, load, use.newPath, side));
        ASSERT_TRUE(side->waitEntered());
        if (c.cancel) load.cancel();
        side->release();
        ASSERT_TRUE(testsupport::waitUntil([&] { return load.finished(); }));
        EXPECT_EQ(finishProgramLoad(use.client, load, use.recent), c.outcome);
        use.expectOldProgramWhole();
        EXPECT_EQ(side->adopted, 0u);
        EXPECT_EQ(consoleEndsWith(use.client, formatMessage("log.open_file_failed", use.newPath)), c.fail && !c.cancel);
        EXPECT_FALSE(load.busy()) << "the next load may start";
        // A load without side work is accepted at once, showing the load object is free again.
        EXPECT_TRUE(startProgramLoad(use.client, load, use.newPath));
    }
}
