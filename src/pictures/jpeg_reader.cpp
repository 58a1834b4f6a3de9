// JPEG through libjpeg's decompressor, reading from a stream, with a jump-out error exit.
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

constexpr std::size_t kPieceBytes = 4096;

struct StreamSource {
  jpeg_source_mgr base;
  std::istream* stream;
  bool atStart;
  JOCTET buffer[kPieceBytes];
};

void InitSource(j_decompress_ptr cinfo) { reinterpret_cast<StreamSource*>(cinfo->src)->atStart = true; }

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  auto* src = reinterpret_cast<StreamSource*>(cinfo->src);
  std::size_t got = ReadSome(*src->stream, src->buffer, kPieceBytes);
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
  JSAMPLE* line = nullptr;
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
  jpeg_start_decompress(&cinfo);
  const std::size_t width = cinfo.output_width, height = cinfo.output_height;
  const int components = cinfo.output_components;
  if (components != 1 && components != 3) return false;
  job.picture = NewPicture(KindJpeg, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                           width * height * 3);
  job.line = static_cast<JSAMPLE*>(std::malloc(width * static_cast<std::size_t>(components)));
  if (job.picture == nullptr || job.line == nullptr) return false;
  const std::size_t stride = width * 3;
  while (cinfo.output_scanline < height) {
    // Rows go out bottom-up, each pixel blue, green, red.
    std::uint8_t* out = job.picture->pixels + (height - 1 - cinfo.output_scanline) * stride;
    JSAMPROW row = job.line;
    if (jpeg_read_scanlines(&cinfo, &row, 1) != 1) return false;
    if (components == 3) {
      for (std::size_t x = 0; x < width; ++x, out += 3) {
        out[0] = job.line[x * 3 + 2];
        out[1] = job.line[x * 3 + 1];
        out[2] = job.line[x * 3];
      }
    } else {
      for (std::size_t x = 0; x < width; ++x, out += 3) out[0] = out[1] = out[2] = job.line[x];
    }
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

}  // namespace

PictureData* DecodeJpeg(std::istream& stream) {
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
  job->source.stream = &stream;
  const bool ok = Run(*job);
  jpeg_destroy_decompress(&job->cinfo);
  std::free(job->line);
  PictureData* picture = job->picture;
  if (!ok) FreePicture(picture);
  delete job;
  return ok ? picture : nullptr;
}

}  // namespace qelto::pictures
