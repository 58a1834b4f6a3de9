/*
 * Turns picture file bytes, from memory or a named file, into PictureData records. The first eight
 * bytes choose the format. JPEG and BMP decode from the stream, though JPEG uses the bytes when
 * they are already in memory. Every other format is read whole into memory and handed to its byte
 * decoder. MemoryStreamBuf lets bytes in memory pass as a seekable stream, so both entry points
 * share DecodeStream. The file also holds shared reader helpers: record allocation and release,
 * the packed 8-bit header, stream reading and the adjustable pixel limit.
 */
#include "pictures/picture.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>

#include "pictures/readers.h"
#include "platform/gbk.h"

namespace qelto::pictures {

namespace {

// Whole files larger than this are not read into memory.
constexpr std::size_t kMaxFileBytes = std::size_t{256} << 20;

// The small image is asked for only by the notification-area icon.
constexpr int kPreferredIconWidth = 32;

// Needs a rewindable stream. After the 8-byte probe, clear() drops the end-of-file state a short
// file leaves, and seekg(0) returns each decoder to the first byte. A non-null bytes holds the
// same data as the stream.
PictureData* DecodeStream(std::istream& stream, const std::uint8_t* bytes, std::size_t size) {
  std::uint8_t head[8];
  if (ReadSome(stream, head, sizeof head) != sizeof head) return nullptr;
  PictureKind kind = DetectPictureFormat(head, sizeof head);
  stream.clear();
  stream.seekg(0);
  if (!stream) return nullptr;
  switch (kind) {
    case KindJpeg:
      return bytes != nullptr ? DecodeJpeg(bytes, size) : DecodeJpeg(stream);
    case KindBmp:
      return DecodeBmp(stream);
    case KindNone:
      return nullptr;
    default:
      break;
  }
  // A file stream is read into this vector, capped at kMaxFileBytes. It lives until the decoder
  // below returns.
  std::vector<std::uint8_t> all;
  if (bytes == nullptr) {
    if (!ReadRest(stream, all, kMaxFileBytes)) return nullptr;
    bytes = all.data();
    size = all.size();
  }
  switch (kind) {
    case KindIcon:
    case KindCursor:
      return DecodeIconFile(bytes, size, kPreferredIconWidth);
    case KindGif:
      return DecodeGif(bytes, size);
    case KindPcx8:
    case KindPcx1:
      return DecodePcx(bytes, size);
    case KindPng:
      return DecodePng(bytes, size);
    default:
      return nullptr;
  }
}

// A single value shared by every reader through PictureSizeAllowed.
std::int64_t maxPicturePixels = kMaxPicturePixels;

}  // namespace

std::int64_t MaxPicturePixels() { return maxPicturePixels; }
void SetMaxPicturePixels(std::int64_t pixels) { maxPicturePixels = pixels; }

// The get area is the caller's bytes themselves and no put area is set. The bytes must outlive the
// stream.
MemoryStreamBuf::MemoryStreamBuf(const std::uint8_t* bytes, std::size_t size) {
  char* begin = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  setg(begin, begin, begin + size);
}

MemoryStreamBuf::pos_type MemoryStreamBuf::seekoff(off_type off, std::ios_base::seekdir dir,
                                                   std::ios_base::openmode which) {
  if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
  // Positions are offsets from the first byte. Example with 100 bytes: seekoff(-10, end) gives 90,
  // while any target before 0 or past 100 fails with -1.
  off_type base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::cur ? gptr() - eback() : egptr() - eback();
  off_type target = base + off;
  if (target < 0 || target > egptr() - eback()) return pos_type(off_type(-1));
  setg(eback(), eback() + target, egptr());
  return pos_type(target);
}

MemoryStreamBuf::pos_type MemoryStreamBuf::seekpos(pos_type pos, std::ios_base::openmode which) {
  return seekoff(off_type(pos), std::ios_base::beg, which);
}

std::size_t ReadSome(std::istream& stream, void* to, std::size_t count) {
  stream.read(static_cast<char*>(to), static_cast<std::streamsize>(count));
  return static_cast<std::size_t>(stream.gcount());
}

// Reads 64 KiB chunks until a short read marks the end. A stream of exactly 64 KiB therefore takes
// one more read that returns 0.
bool ReadRest(std::istream& stream, std::vector<std::uint8_t>& out, std::size_t limit) {
  out.clear();
  char chunk[65536];
  for (;;) {
    stream.read(chunk, sizeof chunk);
    std::size_t got = static_cast<std::size_t>(stream.gcount());
    // The test is strictly greater, so a stream of exactly limit bytes is accepted. On refusal,
    // out keeps what was read so far.
    if (out.size() + got > limit) return false;
    out.insert(out.end(), chunk, chunk + got);
    if (got < sizeof chunk) return true;
  }
}

// Blocks over 0x7FFFFFFF are refused because pixelBytes is a signed 32-bit count. calloc leaves
// unwritten bytes, such as row padding and each palette entry's fourth byte, at 0.
PictureData* NewPicture(PictureKind kind, std::int32_t width, std::int32_t height, std::size_t bytes) {
  if (bytes > 0x7FFFFFFF) return nullptr;
  auto* picture = new (std::nothrow) PictureData;
  if (picture == nullptr) return nullptr;
  picture->kind = kind;
  picture->width = width;
  picture->height = height;
  if (bytes > 0) {
    picture->pixels = static_cast<std::uint8_t*>(std::calloc(bytes, 1));
    if (picture->pixels == nullptr) {
      delete picture;
      return nullptr;
    }
  }
  picture->pixelBytes = static_cast<std::int32_t>(bytes);
  return picture;
}

// The height is stored negated so the rows read top-down. Example: width 10, height 3 gives stride
// 12 and an image size field of 36. Header bytes not written here keep their previous values.
void WritePackedHeader(std::uint8_t* block, std::int32_t width, std::int32_t height) {
  auto put32 = [&](int at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) block[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
  };
  put32(0, 40);
  put32(4, static_cast<std::uint32_t>(width));
  put32(8, static_cast<std::uint32_t>(-height));
  block[12] = 1;  // planes
  block[14] = 8;  // bits per pixel
  put32(16, 0);   // uncompressed
  put32(20, static_cast<std::uint32_t>(Stride(width, 8) * static_cast<std::size_t>(height)));
  put32(32, 256);  // colours used
  put32(36, 256);  // colours important
}

// Signatures are checked in a fixed order: BMP, JPEG and PNG first, then the icon header, then
// GIF, then PCX. An 8-bit PCX accepts versions up to 5, a 1-bit PCX only version 3.
PictureKind DetectPictureFormat(const std::uint8_t* b, std::size_t count) {
  if (b == nullptr || count < 6) return KindNone;
  if (b[0] == 0x42 && b[1] == 0x4D) return KindBmp;
  if (b[0] == 0xFF && b[1] == 0xD8) return KindJpeg;
  if (b[0] == 0x89 && b[1] == 0x50 && b[2] == 0x4E && b[3] == 0x47) return KindPng;
  if (Word(b) == 0 && Word(b + 4) > 0) {
    if (Word(b + 2) == 1) return KindIcon;
    if (Word(b + 2) == 2) return KindCursor;
  }
  if (b[0] == 'G' && b[1] == 'I' && b[2] == 'F' && b[3] == '8' && (b[4] == '7' || b[4] == '9') && b[5] == 'a')
    return KindGif;
  if (b[0] == 0x0A) {
    if (b[1] <= 5 && b[2] == 1 && b[3] == 8) return KindPcx8;
    if (b[1] == 3 && b[2] == 1 && b[3] == 1) return KindPcx1;
  }
  return KindNone;
}

// The stream is rewound even after a short read, and fewer than 6 bytes gives KindNone.
PictureKind DetectPictureFormat(std::istream& stream) {
  std::uint8_t head[8];
  std::size_t got = ReadSome(stream, head, sizeof head);
  stream.clear();
  stream.seekg(0);
  return DetectPictureFormat(head, got);
}

PictureKind DetectPictureFormatFile(std::string_view fileName) {
  if (fileName.empty()) return KindNone;
  std::ifstream file(gbk::toUtf8(fileName), std::ios::binary);
  if (!file) return KindNone;
  return DetectPictureFormat(file);
}

// Passes the bytes along with the stream so memory-based decoders use them without a copy.
PictureData* DecodePicture(const std::uint8_t* bytes, std::size_t size) {
  if (bytes == nullptr || size == 0) return nullptr;
  MemoryStreamBuf buffer(bytes, size);
  std::istream stream(&buffer);
  return DecodeStream(stream, bytes, size);
}

PictureData* DecodePictureFile(std::string_view fileName) {
  if (fileName.empty()) return nullptr;
  std::ifstream file(gbk::toUtf8(fileName), std::ios::binary);
  if (!file) return nullptr;
  return DecodeStream(file, nullptr, 0);
}

// The icon image is deleted and the block released with free, matching NewPicture's calloc.
void FreePicture(PictureData* picture) {
  if (picture == nullptr) return;
  delete picture->icon;
  std::free(picture->pixels);
  delete picture;
}

}  // namespace qelto::pictures
