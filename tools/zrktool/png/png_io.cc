// libpng reports errors by longjmp. Each decode or encode runs in one function that calls
// setjmp, and every object changed after setjmp lives in a state record of the caller, so
// that a jump skips no destructor and leaves no value indeterminate.
#include "zrktool/png/png_io.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>


#include "zrktool/png/png_checks.h"
#include "zrktool/png/png_chunks.h"
#include "zrktool/text/tool_messages.h"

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
  if (n > state->bytes.size() - state->position) png_error(png, msg::kPngEndsEarly.c_str());
  std::memcpy(dst, state->bytes.data() + state->position, n);
  state->position += n;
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
  // Text chunks are passed over unread (libpng would keep a copy of each): nothing here
  // uses them, and a file can be almost all text.
  static constexpr png_byte kTextChunks[] = {'t', 'E', 'X', 't', 0, 'z', 'T', 'X', 't', 0, 'i', 'T', 'X', 't', 0};
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kTextChunks, 3);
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
  if (const char* why = CheckPngImageData(s->bytes, PngImageDataSize(width, height, bits_per_pixel, interlaced)))
    png_error(png, why);
  out.indexed = color_type == PNG_COLOR_TYPE_PALETTE;
  if (out.indexed) {
    png_colorp palette = nullptr;
    int entries = 0;
    if (png_get_PLTE(png, info, &palette, &entries) == 0) png_error(png, msg::kPngNoPalette.c_str());
    for (int i = 0; i < entries; ++i)
      out.palette.push_back({palette[i].red, palette[i].green, palette[i].blue});
    out.alpha.assign(out.palette.size(), 255);
    png_bytep trans = nullptr;
    int count = 0;
    if (png_get_tRNS(png, info, &trans, &count, nullptr) != 0 && trans != nullptr) {
      for (int i = 0; i < count && i < entries; ++i) out.alpha[static_cast<std::size_t>(i)] = trans[i];
    }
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
  if (png_get_rowbytes(png, info) != channels * width) png_error(png, msg::kPngOddLayout.c_str());
  out.pixels.assign(channels * width * height, 0);
  s->rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) s->rows[y] = out.pixels.data() + channels * width * y;
  png_read_image(png, s->rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

struct WriteState {
  // Row y of the picture, `channels` bytes a pixel; the encoder asks for each row once, top first.
  std::function<const std::uint8_t*(int y)> row;
  const PngByteSink* sink = nullptr;
  ErrorText error;
};

void WriteBytes(png_structp png, png_bytep data, png_size_t n) {
  auto* state = static_cast<WriteState*>(png_get_io_ptr(png));
  // The writer of the output reports its own failure; the text here is never shown.
  if (!(*state->sink)({data, n})) png_error(png, "");
}

void FlushNothing(png_structp) {}

// libpng's output buffer: each call of the sink gets up to this many bytes.
constexpr std::size_t kOutputChunk = std::size_t{64} << 10;

// Writes width x height pixels of `channels` bytes each (1: palette indexes, 3: RGB), row by
// row from s->row. Every row is filtered against the one above it and deflated at the fastest
// level: a scaled picture repeats each row (which then filters to zeros) and each pixel, and
// the few colours of these pictures come out nearly as small as at the slow levels.
bool Encode(WriteState* s, int width, int height, int channels, std::span<const Rgb> palette) {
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
  png_set_compression_buffer_size(png, kOutputChunk);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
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
  // libpng takes a row as non-const but only reads it.
  for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(s->row(y)));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Encodes into memory.
std::vector<std::uint8_t> EncodeWhole(int width, int height, int channels, const std::uint8_t* pixels,
                                      std::span<const Rgb> palette) {
  std::vector<std::uint8_t> bytes;
  const PngByteSink sink = [&bytes](std::span<const std::uint8_t> part) {
    bytes.insert(bytes.end(), part.begin(), part.end());
    return true;
  };
  const std::size_t stride = static_cast<std::size_t>(channels) * static_cast<std::size_t>(width);
  WriteState state;
  state.sink = &sink;
  state.row = [pixels, stride](int y) { return pixels + stride * static_cast<std::size_t>(y); };
  if (!Encode(&state, width, height, channels, palette)) return {};
  return bytes;
}

}  // namespace


PngStatus ReadPng(std::span<const std::uint8_t> bytes, int max_side, PngPicture& out, std::string& reason) {
  out = PngPicture{};
  if (!HasPngSignature(bytes)) return PngStatus::kNotPng;
  if (auto fault = CheckPngChunks(bytes)) {
    reason = *fault;
    return PngStatus::kBroken;
  }
  ReadState state;
  state.bytes = bytes;
  state.max_side = max_side;
  state.out = &out;
  if (!Decode(&state)) {
    reason = state.error.text[0] != '\0' ? state.error.text : msg::kPngNoMemory.c_str();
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
  return EncodeWhole(image.width, image.height, 1, image.pixels.data(), palette);
}

std::vector<std::uint8_t> EncodeRgbPng(int width, int height, std::span<const std::uint8_t> rgb) {
  return EncodeWhole(width, height, 3, rgb.data(), {});
}

bool StreamIndexedPng(int width, int height, std::span<const Rgb> palette, const IndexRowSource& rows,
                      const PngByteSink& sink) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(std::max(width, 0)));
  WriteState state;
  state.sink = &sink;
  state.row = [&rows, &row](int y) {
    rows(y, row);
    return row.data();
  };
  return Encode(&state, width, height, 1, palette);
}

}  // namespace zrk::tool
