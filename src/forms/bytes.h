// Bounded little-endian reading and writing of the form description's fields.
//
// A reader never reads past its end: a read that would run past it fails and
// leaves the reader failed, so a caller checks once after a group of reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qelto::forms {

using Bytes = std::vector<std::uint8_t>;

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

  bool ok() const { return ok_; }
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return ok_ ? data_.size() - pos_ : 0; }
  bool atEnd() const { return ok_ && pos_ == data_.size(); }

  std::uint32_t u32() {
    std::uint32_t v = 0;
    if (take(4)) std::memcpy(&v, data_.data() + pos_ - 4, 4);
    return v;
  }
  std::int32_t i32() { return static_cast<std::int32_t>(u32()); }

  // The next n bytes, or an empty span (and the reader failed) when fewer are left.
  std::span<const std::uint8_t> bytes(std::size_t n) {
    if (!take(n)) return {};
    return data_.subspan(pos_ - n, n);
  }
  // A dword length followed by that many bytes.
  std::span<const std::uint8_t> blob() {
    std::uint32_t n = u32();
    return ok_ ? bytes(n) : std::span<const std::uint8_t>();
  }
  std::string text() {
    auto b = blob();
    return {reinterpret_cast<const char*>(b.data()), b.size()};
  }
  // A NUL-terminated string; a missing terminator is a failure.
  std::string ztext() {
    if (!ok_) return {};
    const void* end = std::memchr(data_.data() + pos_, 0, data_.size() - pos_);
    if (!end) {
      ok_ = false;
      return {};
    }
    std::size_t n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(end) - (data_.data() + pos_));
    std::string s(reinterpret_cast<const char*>(data_.data() + pos_), n);
    pos_ += n + 1;
    return s;
  }
  std::span<const std::uint8_t> rest() { return bytes(remaining()); }
  void fail() { ok_ = false; }

 private:
  bool take(std::size_t n) {
    if (!ok_ || n > data_.size() - pos_) {
      ok_ = false;
      return false;
    }
    pos_ += n;
    return true;
  }

  std::span<const std::uint8_t> data_;
  std::size_t pos_ = 0;
  bool ok_ = true;
};

class ByteWriter {
 public:
  void u32(std::uint32_t v) {
    std::uint8_t b[4];
    std::memcpy(b, &v, 4);
    out_.insert(out_.end(), b, b + 4);
  }
  void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
  void bytes(std::span<const std::uint8_t> b) { out_.insert(out_.end(), b.begin(), b.end()); }
  void blob(std::span<const std::uint8_t> b) {
    u32(static_cast<std::uint32_t>(b.size()));
    bytes(b);
  }
  void text(std::string_view s) { blob({reinterpret_cast<const std::uint8_t*>(s.data()), s.size()}); }
  void ztext(std::string_view s) {
    // A z-text cannot hold a NUL; it ends at the first one.
    s = s.substr(0, s.find('\0'));
    out_.insert(out_.end(), s.begin(), s.end());
    out_.push_back(0);
  }
  void patchU32(std::size_t at, std::uint32_t v) { std::memcpy(out_.data() + at, &v, 4); }

  std::size_t size() const { return out_.size(); }
  Bytes& data() { return out_; }
  Bytes take() { return std::move(out_); }

 private:
  Bytes out_;
};

inline std::uint32_t loadU32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void storeU32(std::uint8_t* p, std::uint32_t v) { std::memcpy(p, &v, 4); }

}  // namespace qelto::forms
