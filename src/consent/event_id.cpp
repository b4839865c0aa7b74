/*
 * Builds a random identifier by filling 16 bytes from a freshly seeded 64-bit Mersenne Twister,
 * forcing the version and variant bits, and writing the bytes as lowercase hex with dashes.
 */
#include "consent/event_id.h"

#include <cstdint>
#include <random>

std::string newEventId() {
    std::random_device source;
    std::seed_seq seed{source(), source(), source(), source(), source(), source(), source(), source()};
    std::mt19937_64 generator(seed);

    std::uint8_t bytes[16];
    for (int half = 0; half < 2; ++half) {
        std::uint64_t word = generator();
        // Each 64-bit draw fills eight bytes, lowest byte first, so two draws cover all 16.
        for (int i = 0; i < 8; ++i, word >>= 8) bytes[half * 8 + i] = static_cast<std::uint8_t>(word);
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // variant 10

    static const char kHex[] = "0123456789abcdef";
    std::string text;
    text.reserve(36);
    for (int i = 0; i < 16; ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping, 36 characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        text += kHex[bytes[i] >> 4];
        text += kHex[bytes[i] & 0x0F];
    }
    return text;
}
