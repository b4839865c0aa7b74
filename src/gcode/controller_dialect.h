// What a controller family takes beyond plain GRBL 1.1 G-code: the first guess the compatibility check
// and the conversions work from (a check-mode dry run on the connected controller stays the final word).
#pragma once

#include <string>

struct ControllerDialect {
    std::string name = "GRBL 1.1";  // as the operator reads it
    bool cannedCycles = false;      // G73, G81-G89 with G98/G99
    bool toolTable = false;         // G43 Hn
    bool digitalOutputs = false;    // M62-M65
    bool mistCoolant = false;       // M7
    bool splines = false;           // G5, G5.1

    bool operator==(const ControllerDialect& other) const {
        return name == other.name && cannedCycles == other.cannedCycles && toolTable == other.toolTable &&
               digitalOutputs == other.digitalOutputs && mistCoolant == other.mistCoolant && splines == other.splines;
    }
    bool operator!=(const ControllerDialect& other) const { return !(*this == other); }
};

// A GRBL 1.1 build with its default options: what is taken when no controller is connected.
inline ControllerDialect grbl11Dialect() { return ControllerDialect(); }
