// Code page 936 (GBK) texts.
//
// Every text inside the runtime is GBK bytes; source files are UTF-8. A GBK
// literal is written as a UTF-8 literal with the _gbk suffix and converted at
// compile time:  std::string_view caption = "错误"_gbk;
// Run-time conversion (window titles, file names, addresses) uses the same
// table and happens only at the platform boundary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qelto::gbk {

struct GbkPair {
  std::uint16_t code;       // lead byte << 8 | trail byte
  std::uint32_t codePoint;  // Unicode scalar value
};

#include "gbk_table.inc"

namespace detail {

constexpr std::uint32_t kInvalid = 0xFFFFFFFFu;

// Decodes one UTF-8 sequence at s[i]; advances i. Returns kInvalid on a malformed sequence.
constexpr std::uint32_t decodeUtf8(const char* s, std::size_t n, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char b = byte(i);
  if (b < 0x80) {
    ++i;
    return b;
  }
  int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
  if (extra < 0 || i + static_cast<std::size_t>(extra) >= n) {
    ++i;
    return kInvalid;
  }
  std::uint32_t cp = b & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    unsigned char c = byte(i + k);
    if ((c & 0xC0) != 0x80) {
      ++i;
      return kInvalid;
    }
    cp = cp << 6 | (c & 0x3F);
  }
  std::uint32_t minimum = extra == 1 ? 0x80 : extra == 2 ? 0x800 : 0x10000;
  i += static_cast<std::size_t>(extra) + 1;
  if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kInvalid;
  return cp;
}

// GBK code for a code point above 0x7F, or 0 when code page 936 has none.
constexpr std::uint16_t encodeCodePoint(std::uint32_t cp) {
  std::size_t lo = 0, hi = std::size(kGbkByCodePoint);
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (kGbkByCodePoint[mid].codePoint < cp)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < std::size(kGbkByCodePoint) && kGbkByCodePoint[lo].codePoint == cp ? kGbkByCodePoint[lo].code : 0;
}

// Length in GBK bytes of a UTF-8 text; throws (a compile error in a constant
// expression) when a character has no GBK form.
constexpr std::size_t encodedLength(const char* s, std::size_t n) {
  std::size_t len = 0;
  for (std::size_t i = 0; i < n;) {
    std::uint32_t cp = decodeUtf8(s, n, i);
    if (cp == kInvalid) throw "malformed UTF-8 in a GBK literal";
    if (cp < 0x80) {
      len += 1;
    } else {
      if (encodeCodePoint(cp) == 0) throw "character without a GBK form";
      len += 2;
    }
  }
  return len;
}

template <std::size_t N>
struct GbkLiteral {
  char chars[N + 1]{};
};

template <char... Utf8>
constexpr auto encodeLiteral() {
  constexpr char in[] = {Utf8..., '\0'};
  constexpr std::size_t n = encodedLength(in, sizeof...(Utf8));
  GbkLiteral<n> out{};
  std::size_t o = 0;
  for (std::size_t i = 0; i < sizeof...(Utf8);) {
    std::uint32_t cp = decodeUtf8(in, sizeof...(Utf8), i);
    if (cp < 0x80) {
      out.chars[o++] = static_cast<char>(cp);
    } else {
      std::uint16_t g = encodeCodePoint(cp);
      out.chars[o++] = static_cast<char>(g >> 8);
      out.chars[o++] = static_cast<char>(g & 0xFF);
    }
  }
  return out;
}

template <char... Utf8>
inline constexpr auto kEncoded = encodeLiteral<Utf8...>();

}  // namespace detail

// UTF-8 to GBK; a character without a GBK form or a malformed sequence becomes '?'.
std::string fromUtf8(std::string_view utf8);

// GBK to UTF-8; a byte that starts no valid GBK character becomes U+FFFD.
std::string toUtf8(std::string_view gbk);

// True when the byte at position i of a GBK text is the lead byte of a
// two-byte character (the next byte exists and is a valid trail byte).
constexpr bool isLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

}  // namespace qelto::gbk

namespace qelto {

// "标签1"_gbk: the GBK bytes of a UTF-8 literal, converted at compile time, NUL-terminated.
// The literal takes its characters as a pack (a GNU extension both compilers
// accept): clang 14 crashes printing diagnostics for literal operators that
// take a class-type template argument.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpedantic"
#if defined(__clang__)
#pragma GCC diagnostic ignored "-Wgnu-string-literal-operator-template"
#endif
template <typename Char, Char... Utf8>
constexpr std::string_view operator""_gbk() {
  static_assert(sizeof(Char) == 1, "GBK literals are written as narrow UTF-8 literals");
  return {gbk::detail::kEncoded<static_cast<char>(Utf8)...>.chars, sizeof(gbk::detail::kEncoded<static_cast<char>(Utf8)...>.chars) - 1};
}
#pragma GCC diagnostic pop

}  // namespace qelto
