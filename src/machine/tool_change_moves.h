// The command lines of a tool change, in machine coordinates and millimetres: stopping and lifting,
// moving across at the safe height, probing a sensor or a touch plate, and the tool length offset.
// They say nothing about how the job pauses around them, so any way of pausing can use them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gcode/program_line.h"

#include "machine/tool_change_settings.h"

// Spindle and coolant off, then Z up to the safe height (or left where it is when higher).
std::vector<std::string> stopAndLiftLines(const ToolChangeSettings& settings, double machineZ);
// Z up to the safe height when below it; nothing when it is at or above it.
std::vector<std::string> liftLines(const ToolChangeSettings& settings, double machineZ);
// Across to a machine XY; only ever sent with Z at the safe height.
std::vector<std::string> acrossLines(const MachineXY& position);
// Probe straight down by the probe depth at the probe feed, then back up to the safe height.
std::vector<std::string> probeLines(const ToolChangeSettings& settings);
// Probe down onto the touch plate with no tool length offset in force; the machine stays on the plate.
std::vector<std::string> plateProbeLines(const ToolChangeSettings& settings);
// Work Z zero of the coordinate system in force where the probe touched the plate less its thickness
// (from the reported contact, so the probe's stopping distance does not count), then up to safe Z.
// The zero is set relative to where the machine rests on the plate (restingZ, machine Z), so the
// controller takes a G92 offset in force into account.
std::vector<std::string> zeroFromContactLines(const ToolChangeSettings& settings, double contactZ, double restingZ,
                                              double plateThickness);
// The program's plunge feed at line `lineIndex`: the feed of its last Z-only G1 down before the line,
// else of its first after it (in mm/min, whatever the program's units); none when it never plunges so.
std::optional<double> programPlungeFeed(const std::vector<ProgramLine>& lines, int lineIndex);
// The way back down to the program's height after a change: the feed down of a resume's approach
// ("G1 Z... F...") takes the plunge feed, not the feed in force at the line. `inches`: the program's units.
void usePlungeFeed(std::vector<std::string>& preamble, double plungeFeedMm, bool inches);
// The tool length offset that makes the measured tool cut where the reference tool did: its contact
// on the sensor minus the reference tool's (machine Z, mm).
std::vector<std::string> lengthOffsetLines(double measuredZ, double referenceZ);
