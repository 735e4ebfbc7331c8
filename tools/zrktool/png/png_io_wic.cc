// PNG files in memory through the Windows Imaging Component, behind the same interface as
// the libpng form (png_io.cc) so that both editions read and write the same pictures.
//
// Palette images are read in their native 1, 2, 4 or 8 bits-per-pixel indexed formats, so
// indexes and palette are kept. Other 8-bit images go through WIC's converter to 32-bit
// BGRA. 16-bit samples are copied in their native 48/64-bit formats and scaled to 8 bits here
// with the rounding that libpng's scaling uses (WIC's converter truncates), so that both
// editions give the same colours and thus the same indexes. WIC reports every decoding
// fault with the same code, so its faults are told in words of the tool's own.
#include <wincodec.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "zrktool/png/png_checks.h"
#include "zrktool/png/png_chunks.h"
#include "zrktool/png/png_io.h"
#include "zrktool/text/tool_messages.h"

namespace zrk::tool {

namespace {

// Owns one COM interface pointer.
template <typename T>
class Com {
 public:
  Com() = default;
  ~Com() {
    if (p_) p_->Release();
  }
  Com(const Com&) = delete;
  Com& operator=(const Com&) = delete;
  T* operator->() const { return p_; }
  T* get() const { return p_; }
  T** out() { return &p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// COM for the calling thread, for as long as the object lives.
class ComScope {
 public:
  ComScope() : ok_(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED))) {}
  ~ComScope() {
    if (ok_) ::CoUninitialize();
  }
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;

 private:
  bool ok_;
};

// The file without its text chunks (tEXt, zTXt, iTXt), which nothing here uses and which WIC
// would read and keep: a file can be almost all text. The chunks must not run past the end.
std::vector<std::uint8_t> WithoutTextChunks(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> kept(bytes.begin(), bytes.begin() + std::min<std::size_t>(8, bytes.size()));
  std::size_t at = 8;
  while (at + 12 <= bytes.size()) {
    const std::uint32_t length = (std::uint32_t{bytes[at]} << 24) | (std::uint32_t{bytes[at + 1]} << 16) |
                                 (std::uint32_t{bytes[at + 2]} << 8) | bytes[at + 3];
    const std::size_t end = at + 12 + std::min<std::size_t>(length, bytes.size() - at - 12);
    const std::uint8_t* type = bytes.data() + at + 4;
    if (std::memcmp(type, "tEXt", 4) != 0 && std::memcmp(type, "zTXt", 4) != 0 &&
        std::memcmp(type, "iTXt", 4) != 0) {
      kept.insert(kept.end(), bytes.begin() + at, bytes.begin() + end);
    }
    at = end;
  }
  kept.insert(kept.end(), bytes.begin() + std::min(at, bytes.size()), bytes.end());
  return kept;
}

bool MakeFactory(Com<IWICImagingFactory>& factory) {
  return SUCCEEDED(::CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IWICImagingFactory, reinterpret_cast<void**>(factory.out())));
}

// A 16-bit sample (stored little-endian by WIC) scaled to 8 bits, rounded as libpng's
// png_set_scale_16 does: the high byte plus a correction from the low byte.
std::uint8_t Scale16(const std::uint8_t* sample) {
  const int high = sample[1];
  const int low = sample[0];
  return static_cast<std::uint8_t>(high + (((low - high + 128) * 65535) >> 24));
}

// The palette image's indexes, unpacked from `bits` bits per pixel (most significant first).
void UnpackIndexes(const std::vector<std::uint8_t>& rows, UINT stride, int width, int height, int bits,
                   std::vector<std::uint8_t>& out) {
  out.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  const int per_byte = 8 / bits;
  const int mask = (1 << bits) - 1;
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = rows.data() + static_cast<std::size_t>(stride) * static_cast<std::size_t>(y);
    for (int x = 0; x < width; ++x) {
      const int shift = 8 - bits * (x % per_byte + 1);
      out[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + x] =
          static_cast<std::uint8_t>((row[x / per_byte] >> shift) & mask);
    }
  }
}

bool CopyRows(IWICBitmapSource* source, int width, int height, UINT stride, std::vector<std::uint8_t>& rows) {
  rows.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(height), 0);
  const WICRect all{0, 0, width, height};
  return SUCCEEDED(source->CopyPixels(&all, stride, static_cast<UINT>(rows.size()), rows.data()));
}

enum class Layout { kIndexed, kEight, kGrey16, kRgb16, kRgba16 };

Layout LayoutOf(const WICPixelFormatGUID& format, int& bits) {
  bits = 0;
  if (format == GUID_WICPixelFormat1bppIndexed) bits = 1;
  if (format == GUID_WICPixelFormat2bppIndexed) bits = 2;
  if (format == GUID_WICPixelFormat4bppIndexed) bits = 4;
  if (format == GUID_WICPixelFormat8bppIndexed) bits = 8;
  if (bits != 0) return Layout::kIndexed;
  if (format == GUID_WICPixelFormat16bppGray) return Layout::kGrey16;
  if (format == GUID_WICPixelFormat48bppRGB) return Layout::kRgb16;
  if (format == GUID_WICPixelFormat64bppRGBA) return Layout::kRgba16;
  return Layout::kEight;
}

// Decodes the first frame into `out`; false with `reason` when WIC refuses the file.
bool Decode(IWICImagingFactory* factory, std::span<const std::uint8_t> bytes, int max_side, PngPicture& out,
            bool& too_large, std::string& reason) {
  reason = msg::kPngUndecodable;
  Com<IWICStream> stream;
  if (FAILED(factory->CreateStream(stream.out())) ||
      FAILED(stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()))))
    return false;
  Com<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromStream(stream.get(), &GUID_VendorMicrosoft,
                                              WICDecodeMetadataCacheOnDemand, decoder.out())) &&
      FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.out())))
    return false;
  Com<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.out()))) return false;
  UINT width = 0;
  UINT height = 0;
  if (FAILED(frame->GetSize(&width, &height))) return false;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  if (width > static_cast<UINT>(max_side) || height > static_cast<UINT>(max_side)) {
    too_large = true;
    return true;
  }
  const int w = out.width;
  const int h = out.height;
  WICPixelFormatGUID format{};
  if (FAILED(frame->GetPixelFormat(&format))) return false;
  int bits = 0;
  const Layout layout = LayoutOf(format, bits);
  std::vector<std::uint8_t> rows;
  if (layout == Layout::kIndexed) {
    Com<IWICPalette> palette;
    if (FAILED(factory->CreatePalette(palette.out())) || FAILED(frame->CopyPalette(palette.get()))) {
      reason = msg::kPngNoPalette;
      return false;
    }
    UINT entries = 0;
    if (FAILED(palette->GetColorCount(&entries))) return false;
    std::vector<WICColor> colours(entries);
    if (entries != 0 && FAILED(palette->GetColors(entries, colours.data(), &entries))) return false;
    out.indexed = true;
    for (UINT i = 0; i < entries; ++i) {
      const WICColor c = colours[i];
      out.palette.push_back({static_cast<std::uint8_t>(c >> 16), static_cast<std::uint8_t>(c >> 8),
                             static_cast<std::uint8_t>(c)});
      // WIC gives the tRNS alpha of each entry in the colour's top byte.
      out.alpha.push_back(static_cast<std::uint8_t>(c >> 24));
    }
    const UINT stride = (width * static_cast<UINT>(bits) + 7) / 8;
    if (!CopyRows(frame.get(), w, h, stride, rows)) return false;
    UnpackIndexes(rows, stride, w, h, bits, out.pixels);
    return true;
  }
  out.pixels.assign(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4, 0);
  std::uint8_t* dst = out.pixels.data();
  if (layout == Layout::kEight) {
    Com<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(converter.out())) ||
        FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA, WICBitmapDitherTypeNone,
                                     nullptr, 0.0, WICBitmapPaletteTypeCustom)))
      return false;
    if (!CopyRows(converter.get(), w, h, width * 4, rows)) return false;
    for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
      dst[i] = rows[i + 2];
      dst[i + 1] = rows[i + 1];
      dst[i + 2] = rows[i];
      dst[i + 3] = rows[i + 3];
    }
    return true;
  }
  const UINT samples = layout == Layout::kGrey16 ? 1 : layout == Layout::kRgb16 ? 3 : 4;
  if (!CopyRows(frame.get(), w, h, width * samples * 2, rows)) return false;
  const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  for (std::size_t i = 0; i < pixels; ++i) {
    const std::uint8_t* s = rows.data() + i * samples * 2;
    std::uint8_t* d = dst + i * 4;
    if (samples == 1) {
      d[0] = d[1] = d[2] = Scale16(s);
      d[3] = 0xFF;
    } else {
      d[0] = Scale16(s);
      d[1] = Scale16(s + 2);
      d[2] = Scale16(s + 4);
      d[3] = samples == 4 ? Scale16(s + 6) : 0xFF;
    }
  }
  return true;
}

// Encodes a PNG of width x height pixels in the WIC format `format` (8bppIndexed with
// `palette`, or 24bppBGR), `stride` bytes a row, that `row` gives one at a time (a pointer to
// row y), and hands it to `sink`. The encoder holds one row of the picture; the encoded
// file, which the encoder writes into a memory stream, goes to the sink in pieces.
bool Encode(int width, int height, const WICPixelFormatGUID& format, UINT stride,
            const std::function<const std::uint8_t*(int y)>& row, std::span<const Rgb> palette,
            const PngByteSink& sink) {
  ComScope com;
  Com<IWICImagingFactory> factory;
  if (!MakeFactory(factory)) return false;
  Com<IStream> memory;
  if (FAILED(::CreateStreamOnHGlobal(nullptr, TRUE, memory.out()))) return false;
  Com<IWICBitmapEncoder> encoder;
  if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.out())) ||
      FAILED(encoder->Initialize(memory.get(), WICBitmapEncoderNoCache)))
    return false;
  Com<IWICBitmapFrameEncode> frame;
  if (FAILED(encoder->CreateNewFrame(frame.out(), nullptr)) || FAILED(frame->Initialize(nullptr)) ||
      FAILED(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height))))
    return false;
  WICPixelFormatGUID wanted = format;
  if (FAILED(frame->SetPixelFormat(&wanted)) || wanted != format) return false;
  if (format == GUID_WICPixelFormat8bppIndexed) {
    std::vector<WICColor> colours;
    for (const Rgb& c : palette.first(std::min<std::size_t>(palette.size(), 256)))
      colours.push_back(0xFF000000u | (WICColor{c.r} << 16) | (WICColor{c.g} << 8) | c.b);
    Com<IWICPalette> wic_palette;
    if (FAILED(factory->CreatePalette(wic_palette.out())) ||
        FAILED(wic_palette->InitializeCustom(colours.data(), static_cast<UINT>(colours.size()))) ||
        FAILED(frame->SetPalette(wic_palette.get())))
      return false;
  }
  for (int y = 0; y < height; ++y) {
    // WIC takes the rows as non-const but only reads them.
    if (FAILED(frame->WritePixels(1, stride, stride, const_cast<BYTE*>(row(y))))) return false;
  }
  if (FAILED(frame->Commit()) || FAILED(encoder->Commit())) return false;
  const LARGE_INTEGER start{};
  if (FAILED(memory->Seek(start, STREAM_SEEK_SET, nullptr))) return false;
  std::vector<std::uint8_t> piece(std::size_t{64} << 10);
  for (;;) {
    ULONG got = 0;
    if (FAILED(memory->Read(piece.data(), static_cast<ULONG>(piece.size()), &got))) return false;
    if (got == 0) return true;
    if (!sink(std::span(piece).first(got))) return false;
  }
}

// Encodes a whole picture into memory.
std::vector<std::uint8_t> EncodeWhole(int width, int height, const WICPixelFormatGUID& format, UINT stride,
                                      const std::uint8_t* pixels, std::span<const Rgb> palette) {
  std::vector<std::uint8_t> png;
  const PngByteSink sink = [&png](std::span<const std::uint8_t> part) {
    png.insert(png.end(), part.begin(), part.end());
    return true;
  };
  const auto row = [pixels, stride](int y) { return pixels + std::size_t{stride} * static_cast<std::size_t>(y); };
  if (!Encode(width, height, format, stride, row, palette, sink)) return {};
  return png;
}

}  // namespace

PngStatus ReadPng(std::span<const std::uint8_t> bytes, int max_side, PngPicture& out, std::string& reason) {
  out = PngPicture{};
  if (!HasPngSignature(bytes)) return PngStatus::kNotPng;
  // The chunks, the size and the image data are checked before WIC sees the file, as the
  // libpng form checks them: WIC would inflate all the image data however much there is,
  // and tells no fault from another.
  if (auto fault = CheckPngChunks(bytes)) {
    reason = *fault;
    return PngStatus::kBroken;
  }
  PngHeader header;
  if (ReadPngHeader(bytes, header)) {
    out.width = static_cast<int>(std::min<std::uint32_t>(header.width, INT32_MAX));
    out.height = static_cast<int>(std::min<std::uint32_t>(header.height, INT32_MAX));
    if (header.width > static_cast<std::uint32_t>(max_side) ||
        header.height > static_cast<std::uint32_t>(max_side))
      return PngStatus::kTooLarge;
    if (const char* why = CheckPngHeaderImageData(bytes)) {
      reason = why;
      return PngStatus::kBroken;
    }
  }
  ComScope com;
  Com<IWICImagingFactory> factory;
  if (!MakeFactory(factory)) {
    reason = msg::kPngNoCodec;
    return PngStatus::kBroken;
  }
  bool too_large = false;
  if (!Decode(factory.get(), WithoutTextChunks(bytes), max_side, out, too_large, reason)) {
    const int width = out.width;
    const int height = out.height;
    out = PngPicture{};
    out.width = width;
    out.height = height;
    return PngStatus::kBroken;
  }
  if (too_large) return PngStatus::kTooLarge;
  if (auto fault = PaletteIndexFault(out)) {
    reason = *fault;
    return PngStatus::kBroken;
  }
  return PngStatus::kOk;
}

std::vector<std::uint8_t> EncodeIndexedPng(const IndexedImage& image, std::span<const Rgb> palette) {
  return EncodeWhole(image.width, image.height, GUID_WICPixelFormat8bppIndexed, static_cast<UINT>(image.width),
                     image.pixels.data(), palette);
}

std::vector<std::uint8_t> EncodeRgbPng(int width, int height, std::span<const std::uint8_t> rgb) {
  // WIC's PNG encoder takes blue first.
  std::vector<std::uint8_t> bgr(rgb.begin(), rgb.end());
  for (std::size_t i = 0; i + 2 < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
  return EncodeWhole(width, height, GUID_WICPixelFormat24bppBGR, static_cast<UINT>(width) * 3, bgr.data(), {});
}

bool StreamIndexedPng(int width, int height, std::span<const Rgb> palette, const IndexRowSource& rows,
                      const PngByteSink& sink) {
  std::vector<std::uint8_t> row(static_cast<std::size_t>(std::max(width, 0)));
  const auto next = [&rows, &row](int y) {
    rows(y, row);
    return row.data();
  };
  return Encode(width, height, GUID_WICPixelFormat8bppIndexed, static_cast<UINT>(width), next, palette, sink);
}

}  // namespace zrk::tool
