#include "media/vector/lottie_reader.h"

#include <rlottie.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <optional>
#include <vector>

#include "media/vector/dot_lottie.h"
#include "media/vector/raster_frame.h"
#include "platform/files/posix_file.h"
#include "platform/json/json.h"
#include "platform/text/text_conversion.h"
#include "platform/time/tick_math.h"

namespace rhv::media {
namespace {

// Lottie documents may embed their images, so they can be large; anything beyond this is refused
// before it is read.
constexpr std::size_t kMaxLottieBytes = 256u << 20;

constexpr const char* kLottieNotReadable = "RHV could not read this Lottie file.";

bool IsZipArchive(const std::string& bytes) {
  return bytes.rfind("PK\x03\x04", 0) == 0;
}

// Lottie stores its rate as a number of frames per second; the NTSC rates arrive as decimals
// (29.97) and are taken as the exact rates they stand for.
crl::Rational ToFrameRate(double fps) {
  if (!std::isfinite(fps) || fps <= 0 || fps > 1000) return {0, 1};
  const double whole = std::round(fps);
  if (std::fabs(fps - whole) < 1e-6) return {static_cast<std::int64_t>(whole), 1};
  const double ntsc = std::round(fps * 1.001);
  if (std::fabs(fps - ntsc * 1000.0 / 1001.0) < 1e-3) {
    return {static_cast<std::int64_t>(ntsc) * 1000, 1001};
  }
  const auto thousandths = static_cast<std::int64_t>(std::llround(fps * 1000));
  const std::int64_t divisor = std::gcd(thousandths, std::int64_t{1000});
  return {thousandths / divisor, 1000 / divisor};
}

void AddOnce(std::vector<std::string>& names, const char* name) {
  if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
}

bool NonEmptyArray(const crl::platform::Json& value) {
  return value.Kind() == crl::platform::JsonKind::kArray && value.Size() > 0;
}

// The parser's depth limit bounds this recursion.
void FindUndrawn(const crl::platform::Json& value, std::vector<std::string>& names) {
  using crl::platform::JsonKind;
  if (value.Kind() == JsonKind::kArray) {
    for (const crl::platform::Json& item : value.ArrayItems())
      FindUndrawn(item, names);
    return;
  }
  if (value.Kind() != JsonKind::kObject) return;
  const crl::platform::Json& expression = value.Member("x");
  if (expression.Kind() == JsonKind::kString && value.Contains("k")) AddOnce(names, "expressions");
  if (NonEmptyArray(value.Member("ef"))) AddOnce(names, "layer effects");
  if (NonEmptyArray(value.Member("sy"))) AddOnce(names, "layer styles");
  const crl::platform::Json& type = value.Member("ty");
  const bool numeric = type.Kind() == JsonKind::kInt || type.Kind() == JsonKind::kUnsigned ||
                       type.Kind() == JsonKind::kDouble;
  if (numeric && type.IntOr(-1) == 5 && value.Contains("ks")) AddOnce(names, "text layers");
  for (const auto& [key, member] : value.ObjectItems())
    FindUndrawn(member, names);
}

// What rlottie leaves out of its pictures, a layer's own before those of its content; nothing for
// a document our own JSON reader cannot read.
std::vector<std::string> UndrawnFeatures(std::string_view json) {
  crl::platform::Json document;
  if (!crl::platform::Json::Parse(json, &document)) return {};
  std::vector<std::string> names;
  FindUndrawn(document, names);
  return names;
}

struct LoadedDocument {
  std::unique_ptr<rlottie::Animation> animation;
  LottieInfo info;
  std::int64_t frames = 0;
  crl::Rational rate;
};

// The document and what the import probe needs to know of it; on failure `info.error` says why.
LoadedDocument LoadDocument(std::string bytes, const std::string& key,
                            const std::string& resourceFolder) {
  LoadedDocument loaded;
  if (IsZipArchive(bytes)) {
    std::string animation;
    if (!ReadDotLottie(bytes, &animation, &loaded.info.error)) return loaded;
    bytes = std::move(animation);
  }
  std::vector<std::string> undrawn = UndrawnFeatures(bytes);
  // No model cache: documents are keyed by path there, and a file replaced on disk must be read
  // again.
  loaded.animation = rlottie::Animation::loadFromData(std::move(bytes), key, resourceFolder,
                                                      /*cachePolicy=*/false);
  if (!loaded.animation) {
    loaded.info.error = kLottieNotReadable;
    return loaded;
  }
  std::size_t width = 0;
  std::size_t height = 0;
  loaded.animation->size(width, height);
  const crl::Rational rate = ToFrameRate(loaded.animation->frameRate());
  const std::size_t total = loaded.animation->totalFrame();
  // A document whose out point lies before its in point reports a wrapped frame count.
  if (width == 0 || height == 0 || width > kMaxVectorSide || height > kMaxVectorSide ||
      rate.num == 0 || total == 0 || total > (std::size_t{1} << 31)) {
    loaded.animation.reset();
    loaded.info.error = kLottieNotReadable;
    return loaded;
  }
  loaded.frames = static_cast<std::int64_t>(total);
  loaded.rate = rate;
  loaded.info.width = static_cast<std::int32_t>(width);
  loaded.info.height = static_cast<std::int32_t>(height);
  loaded.info.rateNum = rate.num;
  loaded.info.rateDen = rate.den;
  loaded.info.duration = crl::FrameStartTicks(loaded.frames, rate);
  loaded.info.unsupportedFeatures = std::move(undrawn);
  return loaded;
}

std::optional<std::string> ReadLottieDocument(std::u16string_view path) {
  if (path.empty()) return std::nullopt;
  return crl::platform::ReadRegularFile(std::filesystem::path(crl::platform::NarrowText(path)),
                                        kMaxLottieBytes);
}

std::string FolderOf(std::u16string_view path) {
  std::string folder =
      std::filesystem::path(crl::platform::NarrowText(path)).parent_path().string();
  if (!folder.empty() && folder.back() != '/') folder.push_back('/');
  return folder;
}

LoadedDocument LoadFile(std::u16string_view path) {
  std::optional<std::string> bytes = ReadLottieDocument(path);
  if (!bytes) {
    LoadedDocument failed;
    failed.info.error = kLottieNotReadable;
    return failed;
  }
  return LoadDocument(std::move(*bytes), crl::platform::NarrowText(path), FolderOf(path));
}

}  // namespace

std::string CheckVectorRenderSize(std::int32_t width, std::int32_t height) {
  if (width < 1 || height < 1 || width > kMaxVectorSide || height > kMaxVectorSide ||
      std::int64_t{width} * height > kMaxVectorPixels) {
    return "The vector media cannot be drawn at " + std::to_string(width) + " x " +
           std::to_string(height) + " pixels.";
  }
  return {};
}

LottieInfo InspectLottieDocumentFile(std::u16string_view path) {
  return LoadFile(path).info;
}

LottieInfo InspectLottieDocumentBytes(std::string bytes, std::u16string_view name) {
  // Bytes from memory have no folder of their own to find the images a document names in.
  return LoadDocument(std::move(bytes), crl::platform::NarrowText(name), {}).info;
}

LottieRasterizer::LottieRasterizer() = default;
LottieRasterizer::~LottieRasterizer() = default;

bool LottieRasterizer::Load(std::u16string_view path, std::int32_t width, std::int32_t height) {
  animation_.reset();
  duration_ = 0;
  frames_ = 0;
  error_ = CheckVectorRenderSize(width, height);
  if (!error_.empty()) return false;
  LoadedDocument loaded = LoadFile(path);
  if (!loaded.animation) {
    error_ = loaded.info.error;
    return false;
  }
  animation_ = std::move(loaded.animation);
  width_ = width;
  height_ = height;
  duration_ = loaded.info.duration;
  frames_ = loaded.frames;
  rate_ = loaded.rate;
  return true;
}

VectorRaster LottieRasterizer::RenderAt(std::int64_t ticks) {
  VectorRaster raster;
  if (!animation_) {
    raster.error = "The Lottie animation is not open.";
    return raster;
  }
  const std::int64_t frame = std::clamp<std::int64_t>(
      crl::FrameIndexAt(std::max<std::int64_t>(ticks, 0), rate_), 0, frames_ - 1);
  auto pixels = std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(width_) *
                                                            static_cast<std::size_t>(height_) * 4);
  // rlottie draws premultiplied ARGB words, which are BGRA bytes in memory on this platform.
  rlottie::Surface surface(reinterpret_cast<std::uint32_t*>(pixels->data()),
                           static_cast<std::size_t>(width_), static_cast<std::size_t>(height_),
                           static_cast<std::size_t>(width_) * 4);
  animation_->renderSync(static_cast<std::size_t>(frame), surface, /*keepAspectRatio=*/false);
  raster.pixels = std::move(pixels);
  raster.width = width_;
  raster.height = height_;
  raster.stride = width_ * 4;
  return raster;
}

std::optional<VideoFrame> LottieRasterizer::FrameAt(const rhv::project::MediaItem& item,
                                                    std::int64_t& time) {
  if (!animation_ || time >= duration_) return std::nullopt;
  std::optional<VideoFrame> frame = RasterFrameAt(
      RenderAt(time), item, time, std::min(duration_ - time, crl::FrameDuration(rate_)), &error_);
  if (frame) time += frame->duration;
  return frame;
}

}  // namespace rhv::media
