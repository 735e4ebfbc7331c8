// libpng reports errors by longjmp. Each decode or encode runs in one function that calls
// setjmp, and every object changed after setjmp lives in a state record of the caller, so
// that a jump skips no destructor and leaves no value indeterminate.
#include "zrktool/png_io.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "zrktool/tool_messages.h"

namespace zrk::tool {

namespace {

struct ErrorText {
  char text[256] = {};
};

void OnError(png_structp png, png_const_charp message) {
  auto* error = static_cast<ErrorText*>(png_get_error_ptr(png));
  std::snprintf(error->text, sizeof error->text, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

struct ReadState {
  std::span<const std::uint8_t> bytes;
  std::size_t position = 0;
  int max_side = 0;
  bool too_large = false;
  ErrorText error;
  PngPicture* out = nullptr;
  std::vector<png_bytep> rows;
};

void ReadBytes(png_structp png, png_bytep dst, png_size_t n) {
  auto* state = static_cast<ReadState*>(png_get_io_ptr(png));
  if (n > state->bytes.size() - state->position) png_error(png, msg::kPngEndsEarly);
  std::memcpy(dst, state->bytes.data() + state->position, n);
  state->position += n;
}

std::uint32_t Get32be(const std::uint8_t* p) {
  return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// The bytes that the image data of a width x height picture inflate to: one filter byte
// and the packed samples per row, of each of the seven reduced images when interlaced.
std::uint64_t ImageDataSize(std::uint32_t width, std::uint32_t height, int bits_per_pixel, bool interlaced) {
  const auto rows = [&](std::uint64_t w, std::uint64_t h) {
    return w == 0 || h == 0 ? 0 : h * (1 + (w * static_cast<std::uint64_t>(bits_per_pixel) + 7) / 8);
  };
  if (!interlaced) return rows(width, height);
  static constexpr int kPasses[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                        {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
  std::uint64_t total = 0;
  for (const auto& pass : kPasses) {
    const auto extent = [](std::uint32_t size, int start, int step) -> std::uint64_t {
      return size > static_cast<std::uint32_t>(start) ? (size - start + step - 1) / step : 0;
    };
    total += rows(extent(width, pass[0], pass[2]), extent(height, pass[1], pass[3]));
  }
  return total;
}

// Inflates the IDAT chunks of `bytes` no further than `expected` bytes plus one, so that
// a stream that inflates far beyond the picture's rows costs no more than the rows, and
// returns why the image data do not fill exactly those rows (nullptr when they do).
const char* CheckImageData(std::span<const std::uint8_t> bytes, std::uint64_t expected) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return msg::kPngNoMemory;
  std::vector<std::uint8_t> sink(65536);
  std::uint64_t produced = 0;
  int ret = Z_OK;
  const char* why = nullptr;
  // One inflate call into no more room than is left before `expected` + 1 bytes; true while
  // it got on (took input or gave output) and the stream goes on.
  const auto step = [&] {
    const std::uint64_t room = std::min<std::uint64_t>(sink.size(), expected + 1 - produced);
    const uInt input = z.avail_in;
    z.next_out = sink.data();
    z.avail_out = static_cast<uInt>(room);
    ret = inflate(&z, Z_NO_FLUSH);
    produced += room - z.avail_out;
    if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) {
      why = msg::kPngBadImageData;
    } else if (produced > expected) {
      why = msg::kPngExtraData;
    }
    return why == nullptr && ret != Z_STREAM_END && (z.avail_out < room || z.avail_in < input);
  };
  bool seen_idat = false;
  bool after_end = false;  // compressed bytes after the end of the stream
  for (std::size_t at = 8; at + 8 <= bytes.size() && why == nullptr;) {
    const std::uint32_t length = Get32be(bytes.data() + at);
    const bool idat = std::memcmp(bytes.data() + at + 4, "IDAT", 4) == 0;
    if (length > bytes.size() - at - 8) {
      why = msg::kPngEndsEarly;
      break;
    }
    if (!idat && seen_idat) break;  // the image data are one run of IDAT chunks
    if (idat) {
      seen_idat = true;
      if (ret == Z_STREAM_END) {
        after_end = after_end || length > 0;
      } else {
        z.next_in = const_cast<Bytef*>(bytes.data() + at + 8);
        z.avail_in = length;
        while (step()) {
        }
        if (ret == Z_STREAM_END && z.avail_in > 0) after_end = true;
      }
    }
    at += 8 + std::size_t{length} + 4;
  }
  // Output that zlib still holds after the last input byte counts too.
  while (why == nullptr && ret != Z_STREAM_END && step()) {
  }
  inflateEnd(&z);
  if (why != nullptr) return why;
  if (after_end) return msg::kPngExtraData;
  if (produced < expected) return msg::kPngMissingData;
  if (ret != Z_STREAM_END) return msg::kPngBadImageData;
  return nullptr;
}

bool Decode(ReadState* s) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &s->error, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_set_read_fn(png, s, ReadBytes);
  png_read_info(png, info);
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int color_type = 0;
  png_get_IHDR(png, info, &width, &height, &bit_depth, &color_type, nullptr, nullptr, nullptr);
  PngPicture& out = *s->out;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  if (width > static_cast<png_uint_32>(s->max_side) || height > static_cast<png_uint_32>(s->max_side)) {
    s->too_large = true;
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
  }
  // libpng would inflate all the image data however much there is; they must fill the
  // rows that the header declares, exactly.
  const int bits_per_pixel = bit_depth * png_get_channels(png, info);
  const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
  if (const char* why = CheckImageData(s->bytes, ImageDataSize(width, height, bits_per_pixel, interlaced)))
    png_error(png, why);
  out.indexed = color_type == PNG_COLOR_TYPE_PALETTE;
  if (out.indexed) {
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) == 0) png_error(png, msg::kPngNoPalette);
    for (int i = 0; i < entries; ++i)
      out.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
    if (bit_depth < 8) png_set_packing(png);
  } else {
    const bool has_alpha =
        (color_type & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (bit_depth == 16) png_set_scale_16(png);
    if (color_type == PNG_COLOR_TYPE_GRAY && bit_depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS) != 0) png_set_tRNS_to_alpha(png);
    if ((color_type & PNG_COLOR_MASK_COLOR) == 0) png_set_gray_to_rgb(png);
    if (!has_alpha) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const std::size_t channels = out.indexed ? 1 : 4;
  if (png_get_rowbytes(png, info) != channels * width) png_error(png, msg::kPngOddLayout);
  out.pixels.assign(channels * width * height, 0);
  s->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) s->rows[y] = out.pixels.data() + channels * width * y;
  png_read_image(png, s->rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

struct WriteState {
  std::vector<std::uint8_t> bytes;
  ErrorText error;
  std::vector<png_bytep> rows;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
  state->bytes.insert(state->bytes.end(), data, data + n);
}

void FlushNothing(png_structp) {}

// Writes width x height pixels of `channels` bytes each (1: palette indexes, 3: RGB).
bool Encode(WriteState* s, int width, int height, int channels, const std::uint8_t* pixels,
            std::span<const Rgb> palette) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &s->error, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, s, WriteBytes, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               channels == 1 ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (channels == 1) {
    png_color entries[256];
    const int count = static_cast<int>(palette.size() < 256 ? palette.size() : 256);
    for (int i = 0; i < count; ++i) entries[i] = {palette[i].r, palette[i].g, palette[i].b};
    png_set_PLTE(png, info, entries, count);
  }
  png_write_info(png, info);
  s->rows.resize(static_cast<std::size_t>(height));
  const std::size_t stride = static_cast<std::size_t>(channels) * static_cast<std::size_t>(width);
  // libpng takes the rows as non-const but only reads them.
  for (int y = 0; y < height; ++y) s->rows[y] = const_cast<png_bytep>(pixels + stride * y);
  png_write_image(png, s->rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool HasPngSignature(std::span<const std::uint8_t> bytes) {
  return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

PngStatus ReadPng(std::span<const std::uint8_t> bytes, int max_side, PngPicture& out, std::string& reason) {
  out = PngPicture{};
  if (!HasPngSignature(bytes)) return PngStatus::kNotPng;
  ReadState state;
  state.bytes = bytes;
  state.max_side = max_side;
  state.out = &out;
  if (!Decode(&state)) {
    reason = state.error.text[0] != '\0' ? state.error.text : msg::kPngNoMemory;
    return PngStatus::kBroken;
  }
  if (state.too_large) return PngStatus::kTooLarge;
  if (auto fault = PaletteIndexFault(out)) {
    reason = *fault;
    return PngStatus::kBroken;
  }
  return PngStatus::kOk;
}

std::vector<std::uint8_t> EncodeIndexedPng(const IndexedImage& image, std::span<const Rgb> palette) {
  WriteState state;
  if (!Encode(&state, image.width, image.height, 1, image.pixels.data(), palette)) return {};
  return std::move(state.bytes);
}

std::vector<std::uint8_t> EncodeRgbPng(int width, int height, std::span<const std::uint8_t> rgb) {
  WriteState state;
  if (!Encode(&state, width, height, 3, rgb.data(), {})) return {};
  return std::move(state.bytes);
}

}  // namespace zrk::tool
