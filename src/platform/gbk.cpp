/*
 * Converts GBK text to and from UTF-8 at run time, using the two tables of the header. toUtf8
 * looks up each two-byte code by binary search in the table sorted by code. fromUtf8 decodes UTF-8
 * one sequence at a time and looks up the GBK code in the table sorted by code point. Bytes below
 * 0x80 pass through unchanged both ways; anything without a counterpart becomes U+FFFD or '?'.
 */
#include "gbk.h"

namespace qelto::gbk {

namespace {

// Picks 1 to 4 bytes by range. For example, 0x4E2D gives E4 B8 AD.
void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | cp >> 6);
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | cp >> 12);
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | cp >> 18);
    out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// This is a lower-bound binary search, so kGbkByCode must be sorted by code ascending. It answers
// kInvalid when the code is absent.
std::uint32_t decodeCode(std::uint16_t code) {
  std::size_t lo = 0, hi = std::size(kGbkByCode);
  while (lo < hi) {
    std::size_t mid = (lo + hi) / 2;
    if (kGbkByCode[mid].code < code)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo < std::size(kGbkByCode) && kGbkByCode[lo].code == code ? kGbkByCode[lo].codePoint : detail::kInvalid;
}

}  // namespace

std::string fromUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    std::uint32_t cp = detail::decodeUtf8(utf8.data(), utf8.size(), i);
    if (cp < 0x80) {
      out += static_cast<char>(cp);
      continue;
    }
    // Each malformed or unmapped sequence becomes a single '?'.
    std::uint16_t g = cp == detail::kInvalid ? 0 : detail::encodeCodePoint(cp);
    if (g == 0) {
      out += '?';
    } else {
      out += static_cast<char>(g >> 8);
      out += static_cast<char>(g & 0xFF);
    }
  }
  return out;
}

std::string toUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 3 / 2);
  for (std::size_t i = 0; i < text.size();) {
    auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++i;
      continue;
    }
    std::uint32_t cp = detail::kInvalid;
    // A lead byte at the very end, or a pair that is not in the table, yields U+FFFD and advances
    // one byte only. The following byte is then read again as a character of its own.
    if (isLeadByte(b) && i + 1 < text.size()) {
      cp = decodeCode(static_cast<std::uint16_t>(b << 8 | static_cast<unsigned char>(text[i + 1])));
    }
    if (cp == detail::kInvalid) {
      appendUtf8(out, 0xFFFD);
      ++i;
    } else {
      appendUtf8(out, cp);
      i += 2;
    }
  }
  return out;
}

}  // namespace qelto::gbk
