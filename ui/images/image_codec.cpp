#include "ui/images/image_codec.h"

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/files/atomic_publish.h"

namespace crl::ui {
namespace {

constexpr uint64_t kMaxInputBytes = 4294967295ull;

uint8_t Premultiply(uint8_t c, uint8_t a) {
  return static_cast<uint8_t>((c * a + 127) / 255);
}

uint8_t Unpremultiply(uint8_t c, uint8_t a) {
  if (a == 0) return 0;
  return static_cast<uint8_t>(std::min(255, (c * 255 + a / 2) / a));
}

void PremultiplyRow(uint8_t* bgra, size_t pixels) {
  for (size_t i = 0; i < pixels; ++i) {
    uint8_t* p = bgra + i * 4;
    if (p[3] == 255) continue;
    p[0] = Premultiply(p[0], p[3]);
    p[1] = Premultiply(p[1], p[3]);
    p[2] = Premultiply(p[2], p[3]);
  }
}

// ---- PNG ----------------------------------------------------------------------------------
// libpng reports errors by jumping back to the setjmp of the reading function; that function
// therefore keeps no objects with destructors of its own: everything lives in this record.
struct PngRead {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t offset = 0;
  uint64_t budget = 0;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> row;
  uint32_t width = 0, height = 0;
};

void PngReadBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* r = static_cast<PngRead*>(png_get_io_ptr(png));
  if (count > r->size - r->offset) png_error(png, "truncated");
  std::memcpy(out, r->data + r->offset, count);
  r->offset += count;
}

void PngWarning(png_structp, png_const_charp) {}

[[noreturn]] void PngError(png_structp png, png_const_charp) {
  png_longjmp(png, 1);
}

bool ReadPng(png_structp png, png_infop info, PngRead* r) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, r, PngReadBytes);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!ImageSizeWithinBudget(width, height, r->budget)) return false;
  const int colorType = png_get_color_type(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
    png_set_gray_to_rgb(png);
  }
  png_set_bgr(png);
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t{width} * 4) return false;
  const size_t rowBytes = size_t{width} * 4;
  if (passes > 1) {
    // Interlaced rows are refined over several passes: the whole picture is needed at once.
    r->pixels.assign(rowBytes * height, 0);
    for (int pass = 0; pass < passes; ++pass) {
      for (png_uint_32 y = 0; y < height; ++y)
        png_read_row(png, &r->pixels[rowBytes * y], nullptr);
    }
  } else {
    // Row by row, so memory grows only with the data actually there.
    r->row.resize(rowBytes);
    for (png_uint_32 y = 0; y < height; ++y) {
      png_read_row(png, r->row.data(), nullptr);
      r->pixels.insert(r->pixels.end(), r->row.begin(), r->row.end());
    }
  }
  r->width = width;
  r->height = height;
  return true;
}

// ---- JPEG ---------------------------------------------------------------------------------
struct JpegError {
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

void JpegErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

void JpegSilence(j_common_ptr, int) {}

struct JpegRead {
  uint64_t budget = 0;
  std::vector<uint8_t> pixels;
  std::vector<uint8_t> row;
  uint32_t width = 0, height = 0;
};

bool ReadJpeg(jpeg_decompress_struct* jpeg, JpegError* error, const uint8_t* bytes, size_t size,
              JpegRead* r) {
  if (setjmp(error->jump)) return false;
  jpeg_mem_src(jpeg, bytes, static_cast<unsigned long>(size));
  if (jpeg_read_header(jpeg, TRUE) != JPEG_HEADER_OK) return false;
  if (!ImageSizeWithinBudget(jpeg->image_width, jpeg->image_height, r->budget)) return false;
  jpeg->out_color_space = JCS_EXT_BGRA;
  if (!jpeg_start_decompress(jpeg)) return false;
  const size_t rowBytes = size_t{jpeg->output_width} * 4;
  r->row.resize(rowBytes);
  while (jpeg->output_scanline < jpeg->output_height) {
    JSAMPROW row = r->row.data();
    if (jpeg_read_scanlines(jpeg, &row, 1) != 1) return false;
    r->pixels.insert(r->pixels.end(), r->row.begin(), r->row.end());
  }
  r->width = jpeg->output_width;
  r->height = jpeg->output_height;
  jpeg_finish_decompress(jpeg);
  return true;
}

// ---- GIF ----------------------------------------------------------------------------------
struct GifSource {
  const uint8_t* data;
  size_t size;
  size_t offset;
};

int GifReadBytes(GifFileType* gif, GifByteType* out, int count) {
  auto* s = static_cast<GifSource*>(gif->UserData);
  const size_t n = std::min(static_cast<size_t>(std::max(count, 0)), s->size - s->offset);
  std::memcpy(out, s->data + s->offset, n);
  s->offset += n;
  return static_cast<int>(n);
}

DecodedImage DecodeFirstGifFrame(GifFileType* gif, uint64_t budget) {
  if (!ImageSizeWithinBudget(gif->SWidth, gif->SHeight, budget)) return {};
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return {};
    if (type == TERMINATE_RECORD_TYPE) return {};
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return {};
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && (ext[1] & 1)) {
        transparent = ext[4];
      }
      while (ext) {
        if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return {};
      }
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(gif) == GIF_ERROR) return {};
    const GifImageDesc& d = gif->Image;
    if (d.Width <= 0 || d.Height <= 0 ||
        !ImageSizeWithinBudget(static_cast<uint64_t>(d.Width), static_cast<uint64_t>(d.Height),
                               budget)) {
      return {};
    }
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map) return {};
    // The indices first, row by row as they arrive; the canvas only once all of them are there.
    std::vector<GifPixelType> indices;
    std::vector<GifPixelType> line(static_cast<size_t>(d.Width));
    for (int y = 0; y < d.Height; ++y) {
      if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) return {};
      indices.insert(indices.end(), line.begin(), line.end());
    }
    // Interlaced frames store rows in four passes.
    std::vector<int> rowOf(static_cast<size_t>(d.Height));
    if (d.Interlace) {
      int n = 0;
      for (int start : {0, 4, 2, 1}) {
        const int step = start == 0 ? 8 : start == 4 ? 8 : start == 2 ? 4 : 2;
        for (int y = start; y < d.Height; y += step)
          rowOf[static_cast<size_t>(n++)] = y;
      }
    } else {
      for (int y = 0; y < d.Height; ++y)
        rowOf[static_cast<size_t>(y)] = y;
    }
    DecodedImage out;
    out.width = static_cast<uint32_t>(gif->SWidth);
    out.height = static_cast<uint32_t>(gif->SHeight);
    if (out.width == 0 || out.height == 0) {
      out.width = static_cast<uint32_t>(d.Width);
      out.height = static_cast<uint32_t>(d.Height);
    }
    out.pixels.assign(size_t{out.width} * out.height * 4, 0);
    for (int stored = 0; stored < d.Height; ++stored) {
      const int y = d.Top + rowOf[static_cast<size_t>(stored)];
      if (y < 0 || static_cast<uint32_t>(y) >= out.height) continue;
      for (int x = 0; x < d.Width; ++x) {
        const int cx = d.Left + x;
        if (cx < 0 || static_cast<uint32_t>(cx) >= out.width) continue;
        const int index = indices[static_cast<size_t>(stored) * static_cast<size_t>(d.Width) +
                                  static_cast<size_t>(x)];
        if (index == transparent || index >= map->ColorCount) continue;
        const GifColorType& c = map->Colors[index];
        uint8_t* p =
            &out.pixels[(size_t{static_cast<uint32_t>(y)} * out.width + static_cast<uint32_t>(cx)) *
                        4];
        p[0] = c.Blue;
        p[1] = c.Green;
        p[2] = c.Red;
        p[3] = 255;
      }
    }
    return out;
  }
}

// ---- Encoding -----------------------------------------------------------------------------
// Straight BGRA rows of the source (premultiplied input is divided back).
std::vector<uint8_t> StraightRow(const uint8_t* src, int32_t width, bool premultiplied) {
  std::vector<uint8_t> row(src, src + size_t(width) * 4);
  if (premultiplied) {
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = &row[size_t(x) * 4];
      p[0] = Unpremultiply(p[0], p[3]);
      p[1] = Unpremultiply(p[1], p[3]);
      p[2] = Unpremultiply(p[2], p[3]);
    }
  }
  return row;
}

void PngWriteBytes(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}

struct PngWrite {
  const uint8_t* pixels;
  int32_t width, height, stride;
  bool premultiplied;
  std::vector<uint8_t>* out;
  std::vector<uint8_t> row;
};

bool WritePng(png_structp png, png_infop info, PngWrite* w) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, w->out, PngWriteBytes, nullptr);
  png_set_IHDR(png, info, static_cast<png_uint_32>(w->width), static_cast<png_uint_32>(w->height),
               8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_bgr(png);
  png_write_info(png, info);
  for (int32_t y = 0; y < w->height; ++y) {
    w->row = StraightRow(w->pixels + size_t(y) * size_t(w->stride), w->width, w->premultiplied);
    png_write_row(png, w->row.data());
  }
  png_write_end(png, info);
  return true;
}

struct JpegWrite {
  const uint8_t* pixels;
  int32_t width, height, stride, quality;
  bool premultiplied;
  std::vector<uint8_t> row;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
};

bool WriteJpeg(jpeg_compress_struct* jpeg, JpegError* error, JpegWrite* w) {
  if (setjmp(error->jump)) return false;
  jpeg_mem_dest(jpeg, &w->buffer, &w->size);
  jpeg->image_width = static_cast<JDIMENSION>(w->width);
  jpeg->image_height = static_cast<JDIMENSION>(w->height);
  jpeg->input_components = 4;
  jpeg->in_color_space = JCS_EXT_BGRX;  // alpha is dropped
  jpeg_set_defaults(jpeg);
  jpeg_set_quality(jpeg, w->quality, TRUE);
  jpeg_start_compress(jpeg, TRUE);
  while (jpeg->next_scanline < jpeg->image_height) {
    w->row = StraightRow(w->pixels + size_t(jpeg->next_scanline) * size_t(w->stride), w->width,
                         w->premultiplied);
    JSAMPROW row = w->row.data();
    jpeg_write_scanlines(jpeg, &row, 1);
  }
  jpeg_finish_compress(jpeg);
  return true;
}

bool IsPng(const uint8_t* b, size_t n) {
  return n >= 8 && png_sig_cmp(b, 0, 8) == 0;
}
bool IsJpeg(const uint8_t* b, size_t n) {
  return n >= 3 && b[0] == 0xFF && b[1] == 0xD8;
}
bool IsGif(const uint8_t* b, size_t n) {
  return n >= 6 && std::memcmp(b, "GIF8", 4) == 0;
}

}  // namespace

bool ImageSizeWithinBudget(uint64_t width, uint64_t height, uint64_t budget) {
  if (width == 0 || height == 0) return false;
  const uint64_t limit = std::min(budget, kMaxImagePixels);
  return width <= limit && height <= limit && width * height <= limit;
}

DecodedImage DecodePng(const uint8_t* bytes, size_t size, uint64_t budget) {
  if (!bytes || size == 0 || size > kMaxInputBytes || !IsPng(bytes, size)) return {};
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return {};
  png_infop info = png_create_info_struct(png);
  PngRead r;
  r.data = bytes;
  r.size = size;
  r.budget = budget;
  const bool ok = info && ReadPng(png, info, &r);
  png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  if (!ok) return {};
  PremultiplyRow(r.pixels.data(), r.pixels.size() / 4);
  return DecodedImage{std::move(r.pixels), r.width, r.height};
}

DecodedImage DecodeJpeg(const uint8_t* bytes, size_t size, uint64_t budget) {
  if (!bytes || size == 0 || size > kMaxInputBytes || !IsJpeg(bytes, size)) return {};
  jpeg_decompress_struct jpeg{};
  JpegError error{};
  jpeg.err = jpeg_std_error(&error.base);
  error.base.error_exit = JpegErrorExit;
  error.base.emit_message = JpegSilence;
  jpeg_create_decompress(&jpeg);
  JpegRead r;
  r.budget = budget;
  const bool ok = ReadJpeg(&jpeg, &error, bytes, size, &r);
  jpeg_destroy_decompress(&jpeg);
  if (!ok || r.pixels.size() != size_t{r.width} * r.height * 4) return {};
  return DecodedImage{std::move(r.pixels), r.width, r.height};
}

DecodedImage DecodeGif(const uint8_t* bytes, size_t size, uint64_t budget) {
  if (!bytes || size == 0 || size > kMaxInputBytes || !IsGif(bytes, size)) return {};
  GifSource source{bytes, size, 0};
  int error = 0;
  GifFileType* gif = DGifOpen(&source, GifReadBytes, &error);
  if (!gif) return {};
  DecodedImage image = DecodeFirstGifFrame(gif, budget);
  DGifCloseFile(gif, &error);
  return image;
}

DecodedImage DecodeImageData(const uint8_t* bytes, size_t size, uint64_t budget) {
  if (!bytes || size == 0 || size > kMaxInputBytes) return {};
  if (IsPng(bytes, size)) return DecodePng(bytes, size, budget);
  if (IsJpeg(bytes, size)) return DecodeJpeg(bytes, size, budget);
  if (IsGif(bytes, size)) return DecodeGif(bytes, size, budget);
  return {};
}

DecodedImage DecodeImage(const std::filesystem::path& path, uint64_t budget) {
  if (path.empty()) return {};
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (ec || size == 0 || size > kMaxInputBytes) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(size));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    return {};
  }
  return DecodeImageData(bytes.data(), bytes.size(), budget);
}

bool EncodeImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                 bool premultiplied, ImageEncodeFormat format, int32_t quality,
                 std::vector<uint8_t>& out) {
  out.clear();
  if (!pixels || width <= 0 || height <= 0 || stride < 0 ||
      static_cast<int64_t>(stride) < int64_t{width} * 4 ||
      static_cast<uint64_t>(stride) * static_cast<uint64_t>(height) > kMaxInputBytes) {
    return false;
  }
  if (format == ImageEncodeFormat::Jpeg) {
    jpeg_compress_struct jpeg{};
    JpegError error{};
    jpeg.err = jpeg_std_error(&error.base);
    error.base.error_exit = JpegErrorExit;
    error.base.emit_message = JpegSilence;
    jpeg_create_compress(&jpeg);
    JpegWrite w{pixels, width, height, stride, std::clamp(quality, 1, 100), premultiplied, {}};
    const bool ok = WriteJpeg(&jpeg, &error, &w);
    jpeg_destroy_compress(&jpeg);
    if (ok && w.buffer && w.size > 0) out.assign(w.buffer, w.buffer + w.size);
    std::free(w.buffer);
    return !out.empty();
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  PngWrite w{pixels, width, height, stride, premultiplied, &out, {}};
  const bool ok = info && WritePng(png, info, &w);
  png_destroy_write_struct(&png, info ? &info : nullptr);
  if (!ok) out.clear();
  return !out.empty();
}

bool SavePngFile(const std::filesystem::path& path, const uint8_t* pixels, int32_t width,
                 int32_t height, bool premultiplied) {
  if (path.empty() || !pixels || width < 1 || height < 1) return false;
  std::vector<uint8_t> bytes;
  if (!EncodeImage(pixels, width, height, width * 4, premultiplied, ImageEncodeFormat::Png, 0,
                   bytes)) {
    return false;
  }
  return platform::WriteFileAtomically(path, [&bytes](const std::filesystem::path& temp) {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
  });
}

}  // namespace crl::ui
