// The numbers a GRBL 1.1 controller answers with: "error:N" status codes and "ALARM:N" alarm codes.
#pragma once

namespace vgrbl::status {
// The values are the numbers sent after "error:", so a client sees GRBL's own codes; 7, 12, 13 and
// 17 to 19 have no constant here.
constexpr int kOk = 0;
constexpr int kExpectedCommandLetter = 1;
constexpr int kBadNumberFormat = 2;
constexpr int kInvalidStatement = 3;
constexpr int kNegativeValue = 4;
constexpr int kSettingDisabled = 5;
constexpr int kSettingStepPulseMin = 6;
constexpr int kIdleError = 8;
constexpr int kSystemGcodeLock = 9;
constexpr int kSoftLimitError = 10;
constexpr int kOverflow = 11;
constexpr int kLineLengthExceeded = 14;
constexpr int kTravelExceeded = 15;
// Given for a "$J=" line that cannot become a jog move.
constexpr int kInvalidJogCommand = 16;
constexpr int kUnsupportedCommand = 20;
constexpr int kModalGroupViolation = 21;
constexpr int kUndefinedFeedRate = 22;
constexpr int kCommandValueNotInteger = 23;
constexpr int kAxisCommandConflict = 24;
constexpr int kWordRepeated = 25;
constexpr int kNoAxisWords = 26;
constexpr int kInvalidLineNumber = 27;
constexpr int kValueWordMissing = 28;
constexpr int kUnsupportedCoordSys = 29;
constexpr int kG53InvalidMotionMode = 30;
constexpr int kAxisWordsExist = 31;
constexpr int kNoAxisWordsInPlane = 32;
constexpr int kInvalidTarget = 33;
constexpr int kArcRadiusError = 34;
constexpr int kNoOffsetsInPlane = 35;
constexpr int kUnusedWords = 36;
constexpr int kG43DynamicAxisError = 37;
// Raised when a value is larger than the field that stores it allows.
constexpr int kMaxValueExceeded = 38;
}  // namespace vgrbl::status

namespace vgrbl::alarm {
// The numbers sent after "ALARM:"; 4 is a probe already in the wrong state at the start, 5 a probe
// move that ended without the expected change.
constexpr int kHardLimit = 1;
constexpr int kSoftLimit = 2;
constexpr int kAbortCycle = 3;
constexpr int kProbeFailInitial = 4;
constexpr int kProbeFailContact = 5;
constexpr int kHomingFailReset = 6;
}  // namespace vgrbl::alarm
