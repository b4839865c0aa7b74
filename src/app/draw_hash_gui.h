// Hashes (FNV-1a, by words) of what decides a picture: bytes, and a window's draw list (vertices, indices, clip
// rectangles and textures of its commands).
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

constexpr unsigned long long kDrawHashStart = 1469598103934665603ULL;

// Eight bytes a step (a frame's draw lists are megabytes), each step folding the high half of the
// product back down so that a change in any bit reaches every later one.
inline unsigned long long hashBytes(unsigned long long hash, const void* bytes, std::size_t size) {
    const auto* p = static_cast<const unsigned char*>(bytes);
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, sizeof word);
        hash = (hash ^ word) * 1099511628211ULL;
        hash ^= hash >> 29;
    }
    for (; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ULL;
    return hash;
}

inline unsigned long long hashDrawList(unsigned long long hash, const ImDrawList& list) {
    hash = hashBytes(hash, list.VtxBuffer.Data, static_cast<std::size_t>(list.VtxBuffer.Size) * sizeof(ImDrawVert));
    hash = hashBytes(hash, list.IdxBuffer.Data, static_cast<std::size_t>(list.IdxBuffer.Size) * sizeof(ImDrawIdx));
    for (const ImDrawCmd& command : list.CmdBuffer) {
        hash = hashBytes(hash, &command.ClipRect, sizeof command.ClipRect);
        hash = hashBytes(hash, &command.TextureId, sizeof command.TextureId);
        hash = hashBytes(hash, &command.ElemCount, sizeof command.ElemCount);
        hash = hashBytes(hash, &command.IdxOffset, sizeof command.IdxOffset);
        hash = hashBytes(hash, &command.VtxOffset, sizeof command.VtxOffset);
    }
    return hash;
}
