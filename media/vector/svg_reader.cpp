#include "media/vector/svg_reader.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "media/vector/lottie_reader.h"
#include "media/vector/raster_frame.h"
#include "platform/files/posix_file.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

constexpr std::size_t kMaxSvgBytes = 64u << 20;

constexpr const char* kSvgNotReadable = "RHV could not read this SVG file.";
constexpr const char* kNoSize =
    "The SVG file gives no picture size. Give its root element a width and height or a viewBox, "
    "then import it again.";

struct GObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
using RsvgPtr = std::unique_ptr<RsvgHandle, GObjectRelease>;

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(), [](unsigned char c) {
    return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  });
  return lowered;
}

// An element opening tag `<name` followed by something that ends the name.
bool HasElement(const std::string& lowered, std::string_view name) {
  const std::string open = "<" + std::string(name);
  for (std::size_t at = lowered.find(open); at != std::string::npos;
       at = lowered.find(open, at + 1)) {
    const std::size_t end = at + open.size();
    if (end >= lowered.size()) return false;
    const char next = lowered[end];
    if (next == ' ' || next == '>' || next == '/' || next == '\t' || next == '\n' || next == '\r')
      return true;
  }
  return false;
}

// What the document asks for that librsvg does not draw.
std::vector<std::string> UnsupportedFeatures(const std::string& text) {
  const std::string lowered = Lowered(text);
  std::vector<std::string> features;
  if (HasElement(lowered, "animate") || HasElement(lowered, "animatetransform") ||
      HasElement(lowered, "animatemotion") || HasElement(lowered, "animatecolor") ||
      HasElement(lowered, "set")) {
    features.emplace_back("SVG animation (SMIL)");
  }
  if (lowered.find("@keyframes") != std::string::npos) features.emplace_back("SVG animation (CSS)");
  if (HasElement(lowered, "script")) features.emplace_back("SVG scripts");
  return features;
}

// A handle over the document's bytes. External files the document names resolve against `base`
// under librsvg's own rule (the document's folder and below); without a base nothing outside the
// bytes is read.
RsvgPtr OpenHandle(const std::string& bytes, const std::string& base, std::string* error) {
  GInputStream* stream =
      g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
  GFile* baseFile = base.empty() ? nullptr : g_file_new_for_path(base.c_str());
  GError* failure = nullptr;
  RsvgHandle* handle =
      rsvg_handle_new_from_stream_sync(stream, baseFile, RSVG_HANDLE_FLAGS_NONE, nullptr, &failure);
  if (baseFile != nullptr) g_object_unref(baseFile);
  g_object_unref(stream);
  if (handle == nullptr) {
    *error = kSvgNotReadable;
    if (failure != nullptr && failure->message != nullptr && failure->message[0] != '\0') {
      *error += " ";
      *error += failure->message;
      if (error->back() != '.') error->push_back('.');
    }
  }
  if (failure != nullptr) g_error_free(failure);
  return RsvgPtr(handle);
}

// The document's size in pixels: its width and height when they are absolute, else its viewBox.
bool DocumentSize(RsvgHandle* handle, std::int32_t* width, std::int32_t* height) {
  double w = 0;
  double h = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h)) {
    gboolean hasWidth = FALSE;
    gboolean hasHeight = FALSE;
    gboolean hasViewBox = FALSE;
    RsvgLength lw{};
    RsvgLength lh{};
    RsvgRectangle viewBox{};
    rsvg_handle_get_intrinsic_dimensions(handle, &hasWidth, &lw, &hasHeight, &lh, &hasViewBox,
                                         &viewBox);
    if (!hasViewBox) return false;
    w = viewBox.width;
    h = viewBox.height;
  }
  if (!std::isfinite(w) || !std::isfinite(h)) return false;
  w = std::ceil(w);
  h = std::ceil(h);
  if (w < 1 || h < 1 || w > kMaxVectorSide || h > kMaxVectorSide) return false;
  *width = static_cast<std::int32_t>(w);
  *height = static_cast<std::int32_t>(h);
  return true;
}

SvgInfo Inspect(const std::string& bytes, const std::string& base) {
  SvgInfo info;
  RsvgPtr handle = OpenHandle(bytes, base, &info.error);
  if (!handle) return info;
  if (!DocumentSize(handle.get(), &info.width, &info.height)) {
    info.width = 0;
    info.height = 0;
    info.error = kNoSize;
    return info;
  }
  info.unsupportedFeatures = UnsupportedFeatures(bytes);
  return info;
}

VectorRaster Draw(RsvgHandle* handle, std::int32_t width, std::int32_t height) {
  VectorRaster raster;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface);
    raster.error = "RHV could not rasterize this SVG.";
    return raster;
  }
  cairo_t* context = cairo_create(surface);
  const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
  GError* failure = nullptr;
  const bool drawn = rsvg_handle_render_document(handle, context, &viewport, &failure);
  if (failure != nullptr) g_error_free(failure);
  cairo_destroy(context);
  cairo_surface_flush(surface);
  if (drawn) {
    // Cairo's ARGB32 is premultiplied native-endian words: BGRA bytes here.
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const std::size_t row = static_cast<std::size_t>(width) * 4;
    auto pixels =
        std::make_shared<std::vector<std::uint8_t>>(row * static_cast<std::size_t>(height));
    for (std::int32_t y = 0; y < height; ++y) {
      std::memcpy(pixels->data() + row * static_cast<std::size_t>(y),
                  data + static_cast<std::size_t>(stride) * static_cast<std::size_t>(y), row);
    }
    raster.pixels = std::move(pixels);
    raster.width = width;
    raster.height = height;
    raster.stride = width * 4;
  } else {
    raster.error = "RHV could not rasterize this SVG.";
  }
  cairo_surface_destroy(surface);
  return raster;
}

std::optional<std::string> ReadSvgDocument(std::u16string_view path) {
  if (path.empty()) return std::nullopt;
  return crl::platform::ReadRegularFile(std::filesystem::path(crl::platform::NarrowText(path)),
                                        kMaxSvgBytes);
}

VectorRaster RasterizeBytes(const std::string& bytes, const std::string& base, std::int32_t width,
                            std::int32_t height) {
  VectorRaster raster;
  raster.error = CheckVectorRenderSize(width, height);
  if (!raster.error.empty()) return raster;
  RsvgPtr handle = OpenHandle(bytes, base, &raster.error);
  if (!handle) return raster;
  return Draw(handle.get(), width, height);
}

}  // namespace

SvgInfo InspectSvgDocumentFile(std::u16string_view path) {
  std::optional<std::string> bytes = ReadSvgDocument(path);
  if (!bytes) {
    SvgInfo info;
    info.error = kSvgNotReadable;
    return info;
  }
  return Inspect(*bytes, crl::platform::NarrowText(path));
}

SvgInfo InspectSvgDocumentBytes(std::string bytes) {
  return Inspect(bytes, {});
}

VectorRaster RasterizeSvgFile(std::u16string_view path, std::int32_t width, std::int32_t height) {
  std::optional<std::string> bytes = ReadSvgDocument(path);
  if (!bytes) {
    VectorRaster raster;
    raster.error = kSvgNotReadable;
    return raster;
  }
  return RasterizeBytes(*bytes, crl::platform::NarrowText(path), width, height);
}

bool SvgAnimation::Load(std::u16string_view path, std::int32_t width, std::int32_t height) {
  picture_ = RasterizeSvgFile(path, width, height);
  error_ = picture_.pixels ? std::string() : picture_.error;
  return picture_.pixels != nullptr;
}

VectorRaster SvgAnimation::SerializeAt(std::int64_t) const {
  if (picture_.pixels) return picture_;
  VectorRaster raster;
  raster.error = "The SVG animation is not open.";
  return raster;
}

std::optional<VideoFrame> SvgAnimation::FrameAt(const rhv::project::MediaItem& item,
                                                std::int64_t& time) {
  const std::int64_t recorded = item.videoDuration > 0 ? item.videoDuration : item.duration;
  const std::int64_t duration = std::max<std::int64_t>(recorded, 8467200000);
  if (time >= duration) return std::nullopt;
  const std::int64_t step = ItemFrameStep(item);
  const std::int64_t start = std::max<std::int64_t>(time, 0) / step * step;
  std::optional<VideoFrame> frame =
      RasterFrameAt(SerializeAt(start), item, start, std::min(duration - start, step), &error_);
  if (frame) time = start + frame->duration;
  return frame;
}

}  // namespace rhv::media
