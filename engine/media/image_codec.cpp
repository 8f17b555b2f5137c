#include "engine/media/image_codec.h"

#include <png.h>
#include <turbojpeg.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace engine {
namespace {

constexpr uint8_t kPngMagic[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr uint8_t kJpegMagic[] = {0xff, 0xd8, 0xff};
// Largest ancillary chunk libpng may buffer (text, ICC profiles); guards against chunks that
// claim or inflate to gigabytes.
constexpr png_alloc_size_t kPngMaxChunkBytes = 8u << 20;
constexpr png_uint_32 kPngMaxAncillaryChunks = 1000;

DecodeResult Failure(std::string error) {
  DecodeResult result;
  result.error = std::move(error);
  return result;
}

// Empty when the size is within the limits, else the reason.
std::string CheckSize(long long width, long long height, const DecodeLimits& limits) {
  auto describe = [&] {
    return "picture of " + std::to_string(width) + " x " + std::to_string(height);
  };
  if (width <= 0 || height <= 0) return describe() + " pixels has no pixels";
  if (width > limits.max_width || height > limits.max_height) {
    return describe() + " pixels exceeds the limit of " + std::to_string(limits.max_width) + " x " +
           std::to_string(limits.max_height);
  }
  // Both factors are at most INT_MAX here, so the product fits in 64 bits.
  const unsigned long long bytes =
      static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) * 4ull;
  if (bytes > limits.max_pixel_bytes) {
    return describe() + " pixels needs " + std::to_string(bytes) + " bytes, over the limit of " +
           std::to_string(limits.max_pixel_bytes);
  }
  return {};
}

DecodeResult Success(int width, int height, std::vector<uint8_t> pixels) {
  DecodeResult result;
  result.texture.emplace();
  if (!result.texture->SetPixels(width, height, std::move(pixels))) {
    return Failure("picture of " + std::to_string(width) + " x " + std::to_string(height) +
                   " pixels does not fit a texture");
  }
  return result;
}

// --- PNG -----------------------------------------------------------------------------------
//
// libpng reports errors by longjmp. Everything that changes after setjmp lives in this job,
// reached through a reference, so nothing the jump skips over has a destructor or a value
// left indeterminate by it.
struct PngJob {
  std::span<const uint8_t> input;
  size_t offset = 0;
  char error[200] = {};
  char warning[200] = {};  // the last one; libpng explains some errors only in a warning
  png_structp png = nullptr;
  png_infop info = nullptr;
  bool writing = false;
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;
  const PngSink* sink = nullptr;

  ~PngJob() {
    if (png == nullptr) return;
    if (writing) {
      png_destroy_write_struct(&png, &info);
    } else {
      png_destroy_read_struct(&png, &info, nullptr);
    }
  }
};

[[noreturn]] void PngOnError(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->error, sizeof(job->error), "%s", message != nullptr ? message : "error");
  png_longjmp(png, 1);
}

// Warnings (bad ancillary chunks and the like) do not stop the decode. Kept off the console;
// the last one explains errors such as "Invalid IHDR data" (which limit was exceeded).
void PngOnWarning(png_structp png, png_const_charp message) {
  auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
  std::snprintf(job->warning, sizeof(job->warning), "%s", message != nullptr ? message : "");
}

void PngRead(png_structp png, png_bytep out, size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  if (length > job->input.size() - job->offset) png_error(png, "truncated PNG data");
  std::memcpy(out, job->input.data() + job->offset, length);
  job->offset += length;
}

// The error jump happens after the handler has ended: a longjmp out of a catch handler
// would leave the exception caught for ever (and its object never freed).
void PngWrite(png_structp png, png_bytep data, size_t length) {
  auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    failed = !(*job->sink)(std::span<const uint8_t>(data, length));
  } catch (const std::bad_alloc&) {
    failed = true;
  } catch (const std::exception&) {
    failed = true;
  }
  if (failed) png_error(png, "the PNG output could not be kept (out of memory)");
}

void PngFlush(png_structp) {}

// Kept out of RunPngDecode so that no std::string lives in the frame a longjmp returns to.
bool PngSizeAllowed(PngJob& job, png_uint_32 width, png_uint_32 height,
                    const DecodeLimits& limits) {
  const std::string error = CheckSize(width, height, limits);
  std::snprintf(job.error, sizeof(job.error), "%s", error.c_str());
  return error.empty();
}

// Runs the decode inside the setjmp frame. Returns false with job.error set on failure; a size
// over the limits also fails here, before anything is allocated.
bool RunPngDecode(PngJob& job, const DecodeLimits& limits) {
  if (setjmp(png_jmpbuf(job.png))) return false;

  png_set_user_limits(job.png, static_cast<png_uint_32>(std::max(limits.max_width, 0)),
                      static_cast<png_uint_32>(std::max(limits.max_height, 0)));
  png_set_chunk_malloc_max(job.png, kPngMaxChunkBytes);
  png_set_chunk_cache_max(job.png, kPngMaxAncillaryChunks);
  png_set_read_fn(job.png, &job, PngRead);
  png_read_info(job.png, job.info);

  job.width = png_get_image_width(job.png, job.info);
  job.height = png_get_image_height(job.png, job.info);
  if (!PngSizeAllowed(job, job.width, job.height, limits)) return false;

  const int bit_depth = png_get_bit_depth(job.png, job.info);
  const int color_type = png_get_color_type(job.png, job.info);
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(job.png);
  if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(job.png);
  const bool has_trns = png_get_valid(job.png, job.info, PNG_INFO_tRNS) != 0;
  if (has_trns) png_set_tRNS_to_alpha(job.png);
  if (bit_depth == 16) png_set_strip_16(job.png);
  if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(job.png);
  }
  if ((color_type & PNG_COLOR_MASK_ALPHA) == 0 && !has_trns) {
    png_set_filler(job.png, 0xff, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(job.png);
  png_read_update_info(job.png, job.info);
  const size_t stride = static_cast<size_t>(job.width) * 4;
  if (png_get_rowbytes(job.png, job.info) != stride) {
    png_error(job.png, "unexpected PNG row layout");
  }

  job.pixels.resize(stride * job.height);
  job.rows.resize(job.height);
  for (png_uint_32 y = 0; y < job.height; ++y) job.rows[y] = job.pixels.data() + y * stride;
  png_read_image(job.png, job.rows.data());
  png_read_end(job.png, nullptr);
  return true;
}

DecodeResult DecodePng(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  PngJob job;
  job.input = bytes;
  job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, PngOnError, PngOnWarning);
  if (job.png == nullptr) return Failure("PNG decoder could not be created");
  job.info = png_create_info_struct(job.png);
  if (job.info == nullptr) return Failure("PNG decoder could not be created");
  try {
    if (!RunPngDecode(job, limits)) {
      std::string error = std::string("PNG: ") + job.error;
      if (job.warning[0] != '\0') error += std::string(" (") + job.warning + ")";
      return Failure(std::move(error));
    }
  } catch (const std::bad_alloc&) {
    return Failure("PNG: out of memory");
  }
  return Success(static_cast<int>(job.width), static_cast<int>(job.height), std::move(job.pixels));
}

bool RunPngEncode(PngJob& job, const Texture& texture, PngEffort effort) {
  if (setjmp(png_jmpbuf(job.png))) return false;
  png_set_write_fn(job.png, &job, PngWrite, PngFlush);
  if (effort == PngEffort::kFast) {
    // One row filter instead of trying all five on every row, and the quickest deflate level.
    png_set_filter(job.png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(job.png, 1);
  }
  png_set_IHDR(job.png, job.info, static_cast<png_uint_32>(texture.Width()),
               static_cast<png_uint_32>(texture.Height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(job.png, job.info);
  // libpng takes non-const row pointers but only reads them when writing.
  auto* base = const_cast<uint8_t*>(texture.Pixels().data());
  const size_t stride = static_cast<size_t>(texture.Width()) * 4;
  for (int y = 0; y < texture.Height(); ++y) png_write_row(job.png, base + y * stride);
  png_write_end(job.png, nullptr);
  return true;
}

// --- JPEG ----------------------------------------------------------------------------------

struct TjHandleCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, TjHandleCloser>;

DecodeResult DecodeJpeg(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  TjHandle handle(tjInitDecompress());
  if (!handle) return Failure("JPEG decoder could not be created");
  const auto size = static_cast<unsigned long>(bytes.size());
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  if (tjDecompressHeader3(handle.get(), bytes.data(), size, &width, &height, &subsampling,
                          &colorspace) != 0) {
    return Failure(std::string("JPEG: ") + tjGetErrorStr2(handle.get()));
  }
  const std::string size_error = CheckSize(width, height, limits);
  if (!size_error.empty()) return Failure("JPEG: " + size_error);

  std::vector<uint8_t> pixels;
  try {
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  } catch (const std::bad_alloc&) {
    return Failure("JPEG: out of memory");
  }
  // The scan limit stops progressive files built to take minutes of CPU time.
  if (tjDecompress2(handle.get(), bytes.data(), size, pixels.data(), width, 0, height, TJPF_RGBA,
                    TJFLAG_LIMITSCANS) != 0) {
    const std::string message = tjGetErrorStr2(handle.get());
    // Warnings (stray bytes between markers and the like) still give a whole picture, except
    // when the data ended early: the decoder then fills the rest with grey.
    if (tjGetErrorCode(handle.get()) != TJERR_WARNING ||
        message.find("Premature end") != std::string::npos) {
      return Failure("JPEG: " + message);
    }
  }
  return Success(width, height, std::move(pixels));
}

bool StartsWith(std::span<const uint8_t> bytes, std::span<const uint8_t> magic) {
  return bytes.size() >= magic.size() && std::memcmp(bytes.data(), magic.data(), magic.size()) == 0;
}

}  // namespace

PictureFormat DetectPictureFormat(std::span<const uint8_t> bytes) {
  if (StartsWith(bytes, kPngMagic)) return PictureFormat::kPng;
  if (StartsWith(bytes, kJpegMagic)) return PictureFormat::kJpeg;
  return PictureFormat::kUnknown;
}

DecodeResult DecodePicture(std::span<const uint8_t> bytes, const DecodeLimits& limits) {
  switch (DetectPictureFormat(bytes)) {
    case PictureFormat::kPng:
      return DecodePng(bytes, limits);
    case PictureFormat::kJpeg:
      return DecodeJpeg(bytes, limits);
    case PictureFormat::kUnknown:
      break;
  }
  return Failure("not a PNG or JPEG picture (" + std::to_string(bytes.size()) + " bytes)");
}

bool EncodePngTo(const Texture& texture, const PngSink& sink, PngEffort effort) {
  const int width = texture.Width();
  const int height = texture.Height();
  if (width <= 0 || height <= 0 ||
      texture.Pixels().size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    return false;
  }
  PngJob job;
  job.writing = true;
  job.sink = &sink;
  job.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &job, PngOnError, PngOnWarning);
  if (job.png == nullptr) return false;
  job.info = png_create_info_struct(job.png);
  return job.info != nullptr && RunPngEncode(job, texture, effort);
}

std::vector<uint8_t> EncodePng(const Texture& texture, PngEffort effort) {
  std::vector<uint8_t> output;
  const PngSink sink = [&output](std::span<const uint8_t> bytes) {
    output.insert(output.end(), bytes.begin(), bytes.end());
    return true;
  };
  if (!EncodePngTo(texture, sink, effort)) return {};
  return output;
}

}  // namespace engine
