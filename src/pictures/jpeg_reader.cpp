// JPEG through libjpeg's decompressor, reading from a stream or memory, with a jump-out error exit.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// jpeglib.h comes first: jerror.h relies on it.
#include <jpeglib.h>

#include <jerror.h>

#include "pictures/readers.h"

namespace qelto::pictures {

namespace {

// The Huffman decoder takes its fast path only while a good stretch of input
// is buffered: read streams in large pieces, and hand bytes already in
// memory over at once.
constexpr std::size_t kPieceBytes = 65536;

struct StreamSource {
  jpeg_source_mgr base;
  std::istream* stream;           // null: the bytes in memory are all there is
  const std::uint8_t* memory;     // handed over whole on the first fill
  std::size_t memorySize;
  bool atStart;
  JOCTET buffer[kPieceBytes];
};

void InitSource(j_decompress_ptr cinfo) { reinterpret_cast<StreamSource*>(cinfo->src)->atStart = true; }

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<StreamSource*>(cinfo->src);
  if (src->memory != nullptr && src->atStart && src->memorySize > 0) {
    src->base.next_input_byte = src->memory;
    src->base.bytes_in_buffer = src->memorySize;
    src->atStart = false;
    return TRUE;
  }
  std::size_t got = src->stream ? ReadSome(*src->stream, src->buffer, kPieceBytes) : 0;
  if (got == 0) {
    if (src->atStart) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    // Out of data: warn and end the image here.
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->buffer[0] = 0xFF;
    src->buffer[1] = JPEG_EOI;
    got = 2;
  }
  src->base.next_input_byte = src->buffer;
  src->base.bytes_in_buffer = got;
  src->atStart = false;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  auto* src = reinterpret_cast<StreamSource*>(cinfo->src);
  if (count <= 0) return;
  while (count > static_cast<long>(src->base.bytes_in_buffer)) {
    count -= static_cast<long>(src->base.bytes_in_buffer);
    FillInputBuffer(cinfo);
  }
  src->base.next_input_byte += count;
  src->base.bytes_in_buffer -= static_cast<std::size_t>(count);
}

void TermSource(j_decompress_ptr) {}

struct JumpError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void ErrorExit(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<JumpError*>(cinfo->err)->jump, 1); }

void OutputMessage(j_common_ptr) {}

// A progressive picture names its scans one by one; a hostile one repeats
// tiny scans that each walk the whole picture again. Ordinary encoders use
// at most a few dozen.
constexpr int kMaxScans = 100;

void LimitScans(j_common_ptr common) {
  auto* cinfo = reinterpret_cast<j_decompress_ptr>(common);
  if (cinfo->input_scan_number > kMaxScans) ERREXIT(cinfo, JERR_BAD_PROGRESSION);
}

// Everything that must survive a jump back lives here, outside the function's locals.
struct JpegJob {
  jpeg_decompress_struct cinfo;
  JumpError error;
  StreamSource source;
  jpeg_progress_mgr progress;
  PictureData* picture = nullptr;
};

bool Run(JpegJob& job) {
  jpeg_decompress_struct& cinfo = job.cinfo;
  if (setjmp(job.error.jump) != 0) return false;
  jpeg_create_decompress(&cinfo);
  cinfo.src = &job.source.base;
  job.progress.progress_monitor = LimitScans;
  cinfo.progress = &job.progress;
  jpeg_read_header(&cinfo, TRUE);
  if (!PictureSizeAllowed(cinfo.image_width, cinfo.image_height)) return false;
  // Grey and colour pictures decode straight into blue-green-red rows; other
  // colour spaces (CMYK) are refused by the decompressor.
  if (cinfo.num_components != 1 && cinfo.num_components != 3) return false;
  cinfo.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&cinfo);
  const std::size_t width = cinfo.output_width, height = cinfo.output_height;
  if (cinfo.output_components != 3) return false;
  job.picture = NewPicture(KindJpeg, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                           width * height * 3);
  if (job.picture == nullptr) return false;
  const std::size_t stride = width * 3;
  constexpr int kRowsAtOnce = 16;
  JSAMPROW rows[kRowsAtOnce];
  while (cinfo.output_scanline < height) {
    // Rows go out bottom-up.
    const std::size_t first = cinfo.output_scanline;
    const std::size_t count = std::min<std::size_t>(kRowsAtOnce, height - first);
    for (std::size_t i = 0; i < count; ++i) rows[i] = job.picture->pixels + (height - 1 - first - i) * stride;
    if (jpeg_read_scanlines(&cinfo, rows, static_cast<JDIMENSION>(count)) == 0) return false;
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

PictureData* DecodeJpegSource(std::istream* stream, const std::uint8_t* bytes, std::size_t size) {
  auto* job = new JpegJob;
  std::memset(&job->cinfo, 0, sizeof job->cinfo);
  job->cinfo.err = jpeg_std_error(&job->error.base);
  job->error.base.error_exit = ErrorExit;
  job->error.base.output_message = OutputMessage;
  job->source.base.init_source = InitSource;
  job->source.base.fill_input_buffer = FillInputBuffer;
  job->source.base.skip_input_data = SkipInputData;
  job->source.base.resync_to_restart = jpeg_resync_to_restart;
  job->source.base.term_source = TermSource;
  job->source.base.bytes_in_buffer = 0;
  job->source.base.next_input_byte = nullptr;
  job->source.stream = stream;
  job->source.memory = bytes;
  job->source.memorySize = size;
  const bool ok = Run(*job);
  jpeg_destroy_decompress(&job->cinfo);
  PictureData* picture = job->picture;
  if (!ok) FreePicture(picture);
  delete job;
  return ok ? picture : nullptr;
}

}  // namespace

PictureData* DecodeJpeg(std::istream& stream) { return DecodeJpegSource(&stream, nullptr, 0); }

PictureData* DecodeJpeg(const std::uint8_t* bytes, std::size_t size) { return DecodeJpegSource(nullptr, bytes, size); }

}  // namespace qelto::pictures
