// GIF 87a/89a: block walk, graphic control extensions, colour tables, LZW, interlace.
#include <cstdlib>
#include <cstring>
#include <new>

#include "pictures/gif.h"
#include "pictures/readers.h"

namespace qelto::pictures {

namespace {

// Decodes GIF images. GifFrameReader::Open checks the signature, reads the logical screen and
// global colour table, and copies the remaining bytes as the frame stream. NextGifFrame walks that
// stream block by block: it stores graphic control extensions in the reader, skips other
// extensions, and calls DecodeImage at each image descriptor. DecodeImage allocates one block
// holding the packed header and palette, the rows and the LZW work area, then runs DecodeLzw,
// which reads through a SubBlockReader and writes through a RowWriter. The reader's position
// persists between calls, so each walk continues after the previous frame.
constexpr std::uint8_t kTrailer = 0x3B;
constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kImage = 0x2C;
// 4096 is the number of 12-bit codes, and the work area holds one LzwEntry for each.
constexpr int kMaxCodes = 4096;

// One entry of the string table as kept in the decoder's work area: the prefix code,
// the last byte, the first byte and the length of the string.
struct LzwEntry {
  std::uint16_t prefix;
  std::uint8_t suffix;
  std::uint8_t first;
  std::uint16_t length;
};
static_assert(sizeof(LzwEntry) * kMaxCodes == kGifWorkBytes);

// Image data bytes, read across sub-blocks. A sub-block whose declared length runs past
// the end of the stream reads as 0xFF for the rest of that length; then the data ends.
class SubBlockReader {
 public:
  SubBlockReader(const std::uint8_t* data, std::size_t size, std::size_t pos) : data_(data), size_(size), pos_(pos) {}

  // Next byte, or -1 at the end of the data (a zero-length block or the end of the stream).
  int Next() {
    // When the current sub-block is used up, the next one's length byte is read.
    if (left_ == 0) {
      if (ended_ || pos_ >= size_) return End();
      left_ = data_[pos_++];
      // A zero-length sub-block is the terminator, and terminated_ makes SkipToTerminator do
      // nothing afterwards.
      if (left_ == 0) {
        terminated_ = true;
        return End();
      }
    }
    --left_;
    // Past the stream end the declared length is still counted down. For length 5 with 2 bytes
    // left, Next gives those 2 bytes, then 0xFF three times, then -1.
    if (pos_ >= size_) {
      if (left_ == 0) ended_ = true;
      return 0xFF;
    }
    return data_[pos_++];
  }

  // Moves past the remaining sub-blocks up to and including the terminator.
  void SkipToTerminator() {
    if (terminated_) return;
    // This can move pos_ past size_, which the clamp below and position() undo.
    pos_ += left_;
    left_ = 0;
    while (pos_ < size_) {
      std::size_t n = data_[pos_++];
      if (n == 0) break;
      pos_ += n;
    }
    if (pos_ > size_) pos_ = size_;
  }

  std::size_t position() const { return pos_ < size_ ? pos_ : size_; }

 private:
  int End() {
    ended_ = true;
    return -1;
  }
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_;
  std::size_t left_ = 0;
  bool ended_ = false;
  bool terminated_ = false;
};

// Puts decoded indices into rows in raster or interlaced order; drops what falls outside.
class RowWriter {
 public:
  RowWriter(std::uint8_t* rows, std::size_t stride, std::int32_t width, std::int32_t height, bool interlaced)
      : rows_(rows), stride_(stride), width_(width), height_(height), interlaced_(interlaced) {
    row_ = rows_;
    // With zero width or height nothing is ever written.
    if (height_ == 0 || width_ == 0) done_ = true;
  }

  bool done() const { return done_; }

  void Put(const std::uint8_t* indices, std::size_t count) {
    while (count > 0 && !done_) {
      // n is the room left in the current row, so one Put can fill several rows.
      std::size_t n = static_cast<std::size_t>(width_ - x_);
      if (n > count) n = count;
      std::memcpy(row_ + x_, indices, n);
      indices += n;
      count -= n;
      x_ += static_cast<std::int32_t>(n);
      if (x_ == width_) NextRow();
    }
  }

 private:
  void NextRow() {
    x_ = 0;
    if (!interlaced_) {
      ++y_;
    } else {
      // Passes: from row 0 every 8th, from 4 every 8th, from 2 every 4th, from 1 every 2nd.
      static constexpr int kStart[4] = {0, 4, 2, 1};
      static constexpr int kStep[4] = {8, 8, 4, 2};
      y_ += kStep[pass_];
      // A pass that runs past the last row moves on, repeatedly for short images. For height 3 the
      // rows come as 0, then 2 (pass 1 is skipped since it starts at 4), then 1.
      while (y_ >= height_ && pass_ < 3) {
        ++pass_;
        y_ = kStart[pass_];
      }
    }
    if (y_ >= height_) {
      done_ = true;
      return;
    }
    row_ = rows_ + static_cast<std::size_t>(y_) * stride_;
  }

  std::uint8_t* rows_;
  std::size_t stride_;
  std::int32_t width_;
  std::int32_t height_;
  bool interlaced_;
  std::uint8_t* row_;
  std::int32_t x_ = 0;
  std::int32_t y_ = 0;
  int pass_ = 0;
  bool done_ = false;
};

// Decodes LZW image data into the rows. False on a corrupt code stream.
bool DecodeLzw(SubBlockReader& in, int minSize, LzwEntry* table, RowWriter& out) {
  // Keeping minSize at 11 or below means the first code width, minSize + 1, is at most 12 bits.
  if (minSize < 1 || minSize > 11) return false;
  const int clear = 1 << minSize;
  const int end = clear + 1;
  // Each code below clear is the one-byte string of its own value.
  for (int i = 0; i < clear; ++i) table[i] = {0, static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), 1};
  int width = minSize + 1;
  int free = clear + 2;
  int prev = -1;
  // Input bytes are appended above the bits already held, so codes are taken from the least
  // significant bits first.
  std::uint32_t bits = 0;
  int bitCount = 0;
  // This has room for the longest string a 4096-entry table can spell.
  std::uint8_t string[kMaxCodes];

  for (;;) {
    while (bitCount < width) {
      int b = in.Next();
      // Data that ends without an end code still returns true, and the rows decoded so far are
      // kept.
      if (b < 0) return true;  // data ended without an end code: keep what arrived
      bits |= static_cast<std::uint32_t>(b) << bitCount;
      bitCount += 8;
    }
    const int code = static_cast<int>(bits & ((1u << width) - 1));
    bits >>= width;
    bitCount -= width;

    // A clear code drops all added entries and the code width, and makes the next code a literal.
    if (code == clear) {
      width = minSize + 1;
      free = clear + 2;
      prev = -1;
      continue;
    }
    if (code == end) return true;
    if (prev < 0) {
      // Right after a clear code only a literal can come.
      if (code > clear) return false;
      std::uint8_t literal = static_cast<std::uint8_t>(code);
      out.Put(&literal, 1);
      prev = code;
      continue;
    }
    int walk;
    std::uint8_t first;
    std::size_t length;
    // A code already in the table spells its own string.
    if (code < free) {
      walk = code;
      first = table[code].first;
      length = table[code].length;
    } else if (code == free) {
      walk = prev;
      first = table[prev].first;
      length = table[prev].length + std::size_t{1};
      string[length - 1] = first;
    } else {
      return false;
    }
    // Spell the string backwards through its prefixes, each a lower code.
    std::size_t at = table[walk].length;
    while (at > 0) {
      string[--at] = table[walk].suffix;
      int next = table[walk].prefix;
      // A prefix that does not descend ends decoding as corrupt.
      if (at > 0 && next >= walk) return false;
      walk = next;
    }
    out.Put(string, length);
    // The new entry is prev's string plus the current string's first byte. Once 4096 entries
    // exist, no more are added and the width stays at 12.
    if (free < kMaxCodes) {
      table[free] = {static_cast<std::uint16_t>(prev), first, table[prev].first,
                     static_cast<std::uint16_t>(table[prev].length + 1)};
      ++free;
      // The width grows when free needs one more bit. With minSize 2 the width starts at 3 and
      // becomes 4 when free reaches 8.
      if (free == (1 << width) && width < 12) ++width;
    }
    prev = code;
  }
}

}  // namespace

std::unique_ptr<GifFrameReader> GifFrameReader::Open(const std::uint8_t* bytes, std::size_t size, GifMode mode) {
  // The first 13 bytes are the signature and logical screen descriptor, and at least one byte must
  // follow them.
  if (bytes == nullptr || size <= 13) return nullptr;
  static constexpr char kSig87[] = "GIF87a";
  static constexpr char kSig89[] = "GIF89a";
  bool is87 = true, is89 = true;
  for (int i = 0; i < 6; ++i) {
    is87 = is87 && bytes[i] == static_cast<std::uint8_t>(kSig87[i]);
    is89 = is89 && bytes[i] == static_cast<std::uint8_t>(kSig89[i]);
  }
  if (!is87 && !is89) return nullptr;
  std::unique_ptr<GifFrameReader> reader(new (std::nothrow) GifFrameReader);
  if (!reader) return nullptr;
  reader->mode_ = mode;
  reader->screenWidth_ = Word(bytes + 6);
  reader->screenHeight_ = Word(bytes + 8);
  reader->backgroundIndex_ = bytes[11];
  std::size_t at = 13;
  const std::uint8_t flags = bytes[10];
  // Bit 7 flags a global table of 2^(n+1) entries, where n is the low three bits. Flags 0x87 give
  // 256 entries, or 768 bytes.
  if (flags & 0x80) {
    reader->globalEntries_ = 1 << ((flags & 7) + 1);
    const std::size_t tableBytes = static_cast<std::size_t>(reader->globalEntries_) * 3;
    // The table must leave at least one byte of frame stream after it.
    if (at + tableBytes >= size) return nullptr;
    std::memcpy(reader->globalTable_, bytes + at, tableBytes);
    at += tableBytes;
  }
  // pos_ counts from the first byte after the table, so Rewind returns to the first block.
  reader->stream_.assign(bytes + at, bytes + size);
  return reader;
}

// Starts at a length byte and returns true once past the terminator. It returns false when the
// stream ends first or a sub-block runs past it.
bool GifFrameReader::SkipSubBlocks() {
  const std::size_t size = stream_.size();
  for (;;) {
    if (pos_ >= size) return false;
    std::size_t n = stream_[pos_++];
    if (n == 0) return true;
    if (pos_ + n > size) return false;
    pos_ += n;
  }
}

bool GifFrameReader::DecodeImage(GifFrame& frame) {
  const std::uint8_t* s = stream_.data();
  const std::size_t size = stream_.size();
  // The image descriptor after the separator is four words (left, top, width, height) and a flags
  // byte.
  if (pos_ + 9 > size) return false;
  const std::int32_t left = Word(s + pos_), top = Word(s + pos_ + 2);
  const std::int32_t width = Word(s + pos_ + 4), height = Word(s + pos_ + 6);
  const std::uint8_t flags = s[pos_ + 8];
  pos_ += 9;
  if (!PictureSizeAllowed(width, height)) return false;

  const std::uint8_t* table = globalTable_;
  int entries = globalEntries_;
  // A local table is used in place inside the stream. Without one, the global table applies, which
  // may have no entries.
  if (flags & 0x80) {
    entries = 1 << ((flags & 7) + 1);
    if (pos_ + static_cast<std::size_t>(entries) * 3 > size) return false;
    table = s + pos_;
    pos_ += static_cast<std::size_t>(entries) * 3;
  }
  if (pos_ >= size) return false;
  // The LZW minimum code size byte precedes the image data.
  const int minSize = s[pos_++];

  const std::size_t stride = Stride(width, 8);
  const std::size_t rowsBytes = stride * static_cast<std::size_t>(height);
  const std::size_t blockBytes = kPackedHeaderBytes + rowsBytes + kGifWorkBytes;
  // calloc zeroes the block, so rows the data never reaches keep index 0.
  auto* block = static_cast<std::uint8_t*>(std::calloc(blockBytes, 1));
  if (block == nullptr) return false;
  WritePackedHeader(block, width, height);
  // The palette sits at offset 40 of the block: 4 bytes per entry in blue-green-red order, the
  // reverse of the table, with the fourth byte left zero.
  std::uint8_t* palette = block + 40;
  for (int i = 0; i < entries; ++i) {
    palette[i * 4] = table[i * 3 + 2];
    palette[i * 4 + 1] = table[i * 3 + 1];
    palette[i * 4 + 2] = table[i * 3];
  }
  std::uint32_t transparentColour = 0;
  // The transparent colour packs the entry as 0x00BBGGRR. An index past the table leaves it 0.
  if (transparent_ && transparentIndex_ < entries) {
    const std::uint8_t* e = table + transparentIndex_ * 3;
    transparentColour = static_cast<std::uint32_t>(e[0] | e[1] << 8 | e[2] << 16);
  }

  SubBlockReader data(s, size, pos_);
  RowWriter rows(block + kPackedHeaderBytes, stride, width, height, (flags & 0x40) != 0);
  auto* work = reinterpret_cast<LzwEntry*>(block + kPackedHeaderBytes + rowsBytes);
  if (!DecodeLzw(data, minSize, work, rows)) {
    // On corrupt data the position stays where the sub-block reader stopped, and the block is
    // freed.
    pos_ = data.position();
    std::free(block);
    return false;
  }
  // The remaining data sub-blocks are skipped, so the next walk starts at the following block.
  data.SkipToTerminator();
  pos_ = data.position();

  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
  frame.left = left;
  frame.top = top;
  frame.width = width;
  frame.height = height;
  // Delay, disposal and transparency come from the reader's last graphic control extension, which
  // is not cleared after an image.
  frame.delay = delay_;
  frame.disposal = disposal_;
  frame.transparent = transparent_;
  frame.transparentColour = transparentColour;
  frame.block = block;
  frame.blockBytes = blockBytes;
  return true;
}

bool NextGifFrame(GifFrameReader& r, GifFrame& frame) {
  const std::uint8_t* s = r.stream_.data();
  const std::size_t size = r.stream_.size();
  bool wrapped = false;
  for (;;) {
    // Running off the end without a trailer rewinds and returns false.
    if (r.pos_ >= size) {
      r.pos_ = 0;
      return false;
    }
    const std::uint8_t b = s[r.pos_++];
    if (b == kTrailer || b == 0) {
      // A second return to the start in one walk means there is no image at all.
      r.pos_ = 0;
      if (wrapped) return false;
      wrapped = true;
      continue;
    }
    if (b == kImage) {
      GifFrame decoded;
      // decoded is local, so a failed decode leaves the caller's frame untouched.
      if (!r.DecodeImage(decoded)) return false;
      decoded.restarted = wrapped;
      frame = decoded;
      return true;
    }
    // Any other byte, or an introducer at the very end, stops the walk as corrupt.
    if (b != kExtension || r.pos_ >= size) return false;
    const std::uint8_t label = s[r.pos_++];
    // Graphic control extension: its first sub-block needs at least the packed flags, the delay
    // word and the transparent index.
    if (label == 0xF9) {
      if (r.pos_ >= size) return false;
      const std::size_t n = s[r.pos_];
      if (n < 4 || r.pos_ + 1 + n > size) return false;
      const std::uint8_t* g = s + r.pos_ + 1;
      r.disposal_ = (g[0] >> 2) & 7;
      r.transparent_ = (g[0] & 1) != 0;
      r.delay_ = Word(g + 1);
      r.transparentIndex_ = g[3];
      // This passes the first sub-block, and SkipSubBlocks then passes any further ones and the
      // terminator.
      r.pos_ += 1 + n;
      if (!r.SkipSubBlocks()) return false;
    } else if (label == 0x01 || label == 0xFE || label == 0xFF) {
      if (!r.SkipSubBlocks()) return false;
    } else {
      return false;
    }
  }
}

PictureData* DecodeGif(const std::uint8_t* bytes, std::size_t size) {
  std::unique_ptr<GifFrameReader> reader = GifFrameReader::Open(bytes, size, GifMode::Still);
  if (!reader) return nullptr;
  // The screen size is checked too, because the picture takes the screen's width and height while
  // the block holds the frame at its own size.
  if (!PictureSizeAllowed(reader->screenWidth(), reader->screenHeight())) return nullptr;
  GifFrame frame;
  if (!NextGifFrame(*reader, frame)) return nullptr;
  auto* picture = new (std::nothrow) PictureData;
  // blockBytes must fit the 32-bit pixelBytes field.
  if (picture == nullptr || frame.blockBytes > 0x7FFFFFFF) {
    delete picture;
    std::free(frame.block);
    return nullptr;
  }
  picture->kind = KindGif;
  picture->width = reader->screenWidth();
  picture->height = reader->screenHeight();
  // The picture takes ownership of the malloc'd block, and the reader is freed on return.
  picture->pixels = frame.block;
  picture->pixelBytes = static_cast<std::int32_t>(frame.blockBytes);
  return picture;
}

}  // namespace qelto::pictures
