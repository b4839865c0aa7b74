// Program lines made to follow a height map: feed moves cut into pieces no longer than a chosen length,
// arcs into straight pieces first, and the Z of every point moved by the map's height there.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "machine/height_map.h"

class HeightMapLeveller {
public:
    // `pieceLength` in mm; 0 or less: half the smaller grid spacing.
    HeightMapLeveller(const HeightMap* map, double pieceLength);

    // What `text` becomes: its lines joined with "\n" into `out` (the line itself when nothing moves);
    // false with a translation key in `problem` (and the offending detail in `detail`) when the line
    // cannot be sent with the map. With `out` null only the checks and the modal state are done.
    bool level(std::string_view text, std::string* out, std::string& problem, std::string& detail);

    double pieceLength() const { return pieceLength_; }

private:
    using Vec3 = std::array<double, 3>;
    // A moving line's words other than its move: those before it and those after (a pause, the end).
    struct LineWords {
        std::string before;
        std::string after;
    };
    void emitPoint(const Vec3& programmed, std::string* out, bool rapid, const LineWords& own, bool& first,
                   bool last);
    bool checkCovered(const Vec3& point, std::string& problem, std::string& detail) const;
    std::string number(double millimetres) const;

    const HeightMap* map_;
    double pieceLength_;

    // Modal state, as after power-up.
    int motion_ = 0;  // 0-3; 38 probing; 80 none
    int plane_ = 17;
    bool inches_ = false;
    bool incremental_ = false;
    int coordinateSystem_ = -1;  // the one the program named (54-59), -1 while none
    Vec3 position_;  // programmed work position (mm); NaN: unknown
    Vec3 sent_;      // the position the sent lines asked for (mm); NaN: unknown
};
