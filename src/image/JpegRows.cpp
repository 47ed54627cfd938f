#include "image/JpegRows.h"

#include <csetjmp>
#include <cstdio>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "image/JpegCodec.h"
#include "platform/Error.h"

namespace cv {
namespace {

struct ErrorManager {
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  int code;
};

// A fatal error leaves the library through the jump; its text is kept for the exception.
[[noreturn]] void ErrorExit(j_common_ptr info) {
  auto* err = reinterpret_cast<ErrorManager*>(info->err);
  err->code = err->base.msg_code;
  err->base.format_message(info, err->message);
  std::longjmp(err->jump, 1);
}

// Warnings (a truncated scan, stray bytes) are not errors: the decoder carries on as
// TurboJPEG does.
void OutputMessage(j_common_ptr) {}

struct Decompressor {
  jpeg_decompress_struct info{};
  ~Decompressor() { jpeg_destroy_decompress(&info); }
};

}  // namespace

void DecodeJpegRows(std::span<const uint8_t> data, const std::function<void(int w, int h)>& size,
                    const std::function<void(const uint32_t* row)>& row, int64_t maxPixels) {
  if (data.empty()) throw Error(CV_TR_NOOP("Error", "JPEG error: empty stream"));
  // The whole decode's checks first, with its errors: a scan bomb or a stream far too short
  // for its size is refused before the library starts.
  CheckJpegStream(data, maxPixels);
  Decompressor d;
  ErrorManager err{};
  d.info.err = jpeg_std_error(&err.base);
  err.base.error_exit = ErrorExit;
  err.base.output_message = OutputMessage;
  // Objects with destructors are made before the jump point, so a longjmp skips none.
  std::vector<uint32_t> pixels;
  std::string failure;
  if (setjmp(err.jump) != 0) {
    failure = err.message;
    throw Error::Format(CV_TR_NOOP("Error", "JPEG error #%1: %2"), {std::to_string(err.code), failure});
  }
  jpeg_create_decompress(&d.info);
  jpeg_mem_src(&d.info, data.data(), static_cast<unsigned long>(data.size()));
  // A stream that ends before its frame header has no picture: size 0 x 0, as DecodeJpeg says.
  const bool header = jpeg_read_header(&d.info, FALSE) == JPEG_HEADER_OK;
  const int64_t w = header ? d.info.image_width : 0, h = header ? d.info.image_height : 0;
  if (w <= 0 || h <= 0 || w * h > maxPixels) {
    throw Error::Format(CV_TR_NOOP("Error", "JPEG error: picture size %1x%2 is too large"),
                        {std::to_string(w), std::to_string(h)});
  }
  // BGRX in memory is 0xXXRRGGBB as a little-endian 32-bit pixel, and libjpeg-turbo writes
  // 0xFF into the X byte: the bitmap's own layout, opaque as it comes.
  d.info.out_color_space = JCS_EXT_BGRX;
  jpeg_start_decompress(&d.info);
  size(static_cast<int>(w), static_cast<int>(h));
  pixels.resize(static_cast<size_t>(w));
  JSAMPROW line = reinterpret_cast<JSAMPROW>(pixels.data());
  while (d.info.output_scanline < d.info.output_height) {
    jpeg_read_scanlines(&d.info, &line, 1);
    row(pixels.data());
  }
  jpeg_finish_decompress(&d.info);
}

}  // namespace cv
