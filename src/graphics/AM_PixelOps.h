// Byte-wise arithmetic on 0xAARRGGBB pixel words, two bytes per multiply.
#pragma once

#include <cstdint>

// Each byte (byte x weight + 127) >> 8, for weight 0..255.
inline uint32_t AM_scaleBytes(uint32_t pixel, uint32_t weight) {
    const uint32_t even = (((pixel & 0x00FF00FFu) * weight + 0x007F007Fu) >> 8) & 0x00FF00FFu;
    const uint32_t odd = (((pixel >> 8) & 0x00FF00FFu) * weight + 0x007F007Fu) & 0xFF00FF00u;
    return even | odd;
}

// Byte-wise sum modulo 256: no byte carries into the next.
inline uint32_t AM_addBytes(uint32_t a, uint32_t b) {
    return (((a & 0x00FF00FFu) + (b & 0x00FF00FFu)) & 0x00FF00FFu) |
           (((a & 0xFF00FF00u) + (b & 0xFF00FF00u)) & 0xFF00FF00u);
}

// Source over: each byte S + ((D x (255 - Sa) + 127) >> 8), modulo 256.
inline uint32_t AM_sourceOver(uint32_t destination, uint32_t source) {
    return AM_addBytes(AM_scaleBytes(destination, 255 - (source >> 24)), source);
}
