// The send-time stage that applies a height map: while a map is set, every job line passes the
// leveller (feed moves in short pieces, arcs as lines, Z following the map). A job is refused when the
// map misses points, was probed under another work offset, or does not cover every move.
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "grbl/send_stage.h"
#include "machine/height_map.h"
#include "machine/height_map_leveller.h"

// How far the work offset in force may be from the map's before the map counts as another's (mm).
constexpr double kHeightMapOffsetTolerance = 0.005;

class HeightMapStage : public SendStage {
public:
    // The map jobs follow from the next start on (null: none), with the longest piece of a feed move
    // (0 or less: half the smaller grid spacing).
    void setMap(std::shared_ptr<const HeightMap> map, double pieceLength = 0);
    std::shared_ptr<const HeightMap> map() const;
    double pieceLength() const;

    void noteWorkOffset(const std::array<float, 3>& workOffset) override;
    std::string prepare(const std::vector<ProgramLine>& lines, const std::map<int, std::string>& toolDescriptions,
                        int firstLine) override;
    StageDecision atLine(const std::vector<ProgramLine>& lines, int index, const std::string& text) override;
    std::string forCheck(const std::vector<ProgramLine>& lines, int index, const std::string& text) override;
    // The resume's approach follows the map too: its Z moves are moved by the map where they end.
    void forPreamble(std::vector<std::string>& preamble) override;
    // The lines through the map set now (none while no map, or one with points missing, is set); a line
    // the map cannot take stays as written, as in the dry run's check.
    std::unique_ptr<LineRewriter> plannedRewriting() const override;

private:
    mutable std::mutex mutex_;  // guards the map and length set from the interface
    std::shared_ptr<const HeightMap> map_;
    double pieceLength_ = 0;

    // The running job's copies (the client's lock held).
    std::array<float, 3> workOffset_{};
    std::shared_ptr<const HeightMap> jobMap_;
    std::optional<HeightMapLeveller> job_;
    // The dry run's (it checks the lines as the map in force makes them).
    std::shared_ptr<const HeightMap> checkMap_;
    std::optional<HeightMapLeveller> check_;
    int checkNext_ = 0;  // the line the dry run's leveller expects next
};

// The lines as a job sends them through `map` (complete) in pieces no longer than `pieceLength` (0 or
// less: half the smaller grid spacing); a line the map cannot take stays as written.
std::unique_ptr<LineRewriter> levelledLines(std::shared_ptr<const HeightMap> map, double pieceLength);

// Why a map cannot be used with the work offset in force, as a translated text; empty when it can.
std::string heightMapOffsetProblem(const HeightMap& map, const std::array<float, 3>& workOffset);
