// Random identifiers for the documents this program writes.
#pragma once

#include <string>

// A random version-4 UUID in lowercase 8-4-4-4-12 form (version nibble 4, variant bits 10), from 16 bytes
// of a 64-bit Mersenne Twister seeded from the system's random source on each call.
std::string newEventId();
