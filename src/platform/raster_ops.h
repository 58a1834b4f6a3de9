// Raster operations: how source, destination and pattern (brush) pixels
// combine in block transfers, by the ternary operation codes of the
// original platform.
#pragma once

#include <cstdint>

namespace qelto::platform {

using RasterOp = std::uint32_t;

inline constexpr RasterOp kSrcCopy = 0x00CC0020;     // S
inline constexpr RasterOp kSrcPaint = 0x00EE0086;    // S | D
inline constexpr RasterOp kSrcAnd = 0x008800C6;      // S & D
inline constexpr RasterOp kSrcInvert = 0x00660046;   // S ^ D
inline constexpr RasterOp kSrcErase = 0x00440328;    // S & ~D
inline constexpr RasterOp kNotSrcCopy = 0x00330008;  // ~S
inline constexpr RasterOp kNotSrcErase = 0x001100A6; // ~(S | D)
inline constexpr RasterOp kMergeCopy = 0x00C000CA;   // P & S
inline constexpr RasterOp kMergePaint = 0x00BB0226;  // ~S | D
inline constexpr RasterOp kPatCopy = 0x00F00021;     // P
inline constexpr RasterOp kPatPaint = 0x00FB0A09;    // P | ~S | D
inline constexpr RasterOp kPatInvert = 0x005A0049;   // P ^ D
inline constexpr RasterOp kDstInvert = 0x00550009;   // ~D
inline constexpr RasterOp kBlackness = 0x00000042;   // 0
inline constexpr RasterOp kWhiteness = 0x00FF0062;   // 1

// The operation's truth table: bit (P << 2 | S << 1 | D) of it is the result
// for those input bits.
constexpr std::uint8_t ropTable(RasterOp rop) { return static_cast<std::uint8_t>(rop >> 16); }

// Whether the result depends on the source or on the pattern.
constexpr bool ropUsesSource(RasterOp rop) {
  std::uint8_t t = ropTable(rop);
  return ((t >> 2) & 0x33) != (t & 0x33);
}
constexpr bool ropUsesPattern(RasterOp rop) {
  std::uint8_t t = ropTable(rop);
  return ((t >> 4) & 0x0F) != (t & 0x0F);
}

// Combines three 24-bit pixel values bit by bit by the operation's table.
constexpr std::uint32_t applyRop(std::uint8_t table, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  std::uint32_t out = 0;
  for (int i = 0; i < 8; ++i) {
    if (!(table >> i & 1)) continue;
    std::uint32_t term = (i & 4 ? p : ~p) & (i & 2 ? s : ~s) & (i & 1 ? d : ~d);
    out |= term;
  }
  return out & 0x00FFFFFFu;
}

}  // namespace qelto::platform
