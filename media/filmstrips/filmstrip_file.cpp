#include "media/filmstrips/filmstrip_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <numeric>

#include "platform/text/text_conversion.h"
#include "platform/time/rational.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;
using rhv::project::InterpretRotation;

constexpr char kMagic[4] = {'R', 'V', 'F', 'S'};
constexpr std::uint32_t kVersion = 3;

template <typename T>
void Put(std::uint8_t* header, std::size_t offset, T value) {
  std::memcpy(header + offset, &value, sizeof value);  // the file is little-endian, like the host
}

template <typename T>
T Get(const std::uint8_t* header, std::size_t offset) {
  T value{};
  std::memcpy(&value, header + offset, sizeof value);
  return value;
}

std::int32_t NormalizedDegrees(std::int32_t degrees) {
  std::int32_t d = degrees % 360;
  return d < 0 ? d + 360 : d;
}

crl::Rational ChosenAspect(const rhv::project::MediaItem& item) {
  const crl::Rational& interpreted = item.interpretation.pixelAspect;
  return interpreted.num != 0 && interpreted.den != 0 ? interpreted : item.pixelAspect;
}

}  // namespace

std::int32_t FilmstripRotation(const rhv::project::MediaItem& item) {
  switch (item.interpretation.rotation) {
    case InterpretRotation::None:
      return 0;
    case InterpretRotation::Clockwise90:
      return 90;
    case InterpretRotation::Clockwise180:
      return 180;
    case InterpretRotation::Clockwise270:
      return 270;
    default:
      break;
  }
  return ((NormalizedDegrees(item.rotationDegrees) + 45) / 90 % 4) * 90;
}

std::pair<std::int64_t, std::int64_t> ReducedPixelAspect(const rhv::project::MediaItem& item) {
  const crl::Rational chosen = ChosenAspect(item);
  std::int64_t num = chosen.num;
  std::int64_t den = chosen.den;
  if (num == 0 || den == 0) return {1, 1};
  if (den < 0) {
    num = -num;
    den = -den;
  }
  const std::int64_t divisor = std::gcd(num, den);
  return {num / divisor, den / divisor};
}

FilmstripInfo PlanFilmstrip(const rhv::project::MediaItem& item, std::int32_t requested) {
  FilmstripInfo plan;
  if (item.width <= 0 || item.height <= 0 || requested <= 0) return plan;
  std::int64_t duration = item.duration;
  if (item.stillImage) requested = 1;
  if (duration <= 0) {
    if (!item.stillImage) return plan;
    duration = 1;
  }
  const std::int64_t capped = std::min(requested, kFilmstripMaxTiles);
  const std::int64_t seconds = duration / crl::kTicksPerSecond;
  plan.count =
      static_cast<std::int32_t>(std::max<std::int64_t>(capped < seconds ? capped : seconds, 1));
  plan.interval = duration / plan.count;
  plan.height = kFilmstripTileHeight;
  const crl::Rational chosen = ChosenAspect(item);
  double ratio = 1.0;
  if (chosen.num != 0 && chosen.den != 0) {
    ratio =
        std::clamp(static_cast<double>(chosen.num) / static_cast<double>(chosen.den), 0.1, 10.0);
  }
  bool swapped = false;
  switch (item.interpretation.rotation) {
    case InterpretRotation::Clockwise90:
    case InterpretRotation::Clockwise270:
      swapped = true;
      break;
    case InterpretRotation::None:
    case InterpretRotation::Clockwise180:
      swapped = false;
      break;
    default: {
      const std::int32_t degrees = NormalizedDegrees(item.rotationDegrees);
      swapped = degrees == 90 || degrees == 270;
    }
  }
  const double dw = std::max(1.0, std::round(std::max(item.width, 1) * ratio));
  const double h = std::max(item.height, 1);
  const double width = kFilmstripTileHeight * (swapped ? h / dw : dw / h) + 0.5;
  plan.width = std::max(1, static_cast<std::int32_t>(std::min(width, 1.0e9)));
  plan.rotation = FilmstripRotation(item);
  const auto [num, den] = ReducedPixelAspect(item);
  plan.pixelAspectNum = num;
  plan.pixelAspectDen = den;
  return plan;
}

bool FilmstripInfo::MatchesMedia(const rhv::project::MediaItem& item) const {
  const auto [num, den] = ReducedPixelAspect(item);
  return rotation == FilmstripRotation(item) &&
         static_cast<__int128>(den) * pixelAspectNum == static_cast<__int128>(pixelAspectDen) * num;
}

std::u16string FilmstripCachePath(std::u16string_view folder, const rhv::project::MediaItem& item) {
  const char* suffix = "";
  if (item.codec == u"lottie") {
    suffix = "_lottie2";
  } else if (item.codec == u"svg" && !item.stillImage) {
    suffix = "_svg_animation1";
  }
  const auto [num, den] = ReducedPixelAspect(item);
  char name[256];
  std::snprintf(name, sizeof name, "%016llx%016llx_%llu_%016llx_%016llx_%d_r%d_p%lldx%lld%s.fstrip",
                static_cast<unsigned long long>(item.identityHigh),
                static_cast<unsigned long long>(item.identityLow),
                static_cast<unsigned long long>(item.fileSize),
                static_cast<unsigned long long>(item.sourceWriteStamp),
                static_cast<unsigned long long>(item.sourceChangeStamp), kFilmstripTileHeight,
                FilmstripRotation(item), static_cast<long long>(num), static_cast<long long>(den),
                suffix);
  std::u16string path(folder);
  if (!path.empty() && path.back() != u'/') path.push_back(u'/');
  return path + crl::platform::WidenText(name);
}

std::optional<FilmstripInfo> ReadFilmstripHeader(const std::u16string& path,
                                                 std::int32_t* available) {
  if (available != nullptr) *available = 0;
  std::ifstream file(fs::path(path), std::ios::binary);
  std::uint8_t header[kFilmstripHeaderBytes];
  if (!file.read(reinterpret_cast<char*>(header), sizeof header)) return std::nullopt;
  if (std::memcmp(header, kMagic, 4) != 0 || Get<std::uint32_t>(header, 4) != kVersion)
    return std::nullopt;
  FilmstripInfo info;
  info.count = Get<std::int32_t>(header, 32);
  const std::int32_t done = Get<std::int32_t>(header, 36);
  info.width = Get<std::int32_t>(header, 40);
  info.height = Get<std::int32_t>(header, 44);
  if (info.width < 1 || info.width > 4096 || info.height < 1 || info.height > 4096 ||
      info.count < 1 || info.count > kFilmstripMaxTiles) {
    return std::nullopt;
  }
  info.interval = Get<std::int64_t>(header, 48);
  // Every tile's time must be a tick: a damaged interval would overflow index times interval.
  if (info.interval < 0 || info.interval > std::numeric_limits<std::int64_t>::max() / info.count)
    return std::nullopt;
  info.pixelAspectNum = Get<std::int64_t>(header, 56);
  info.pixelAspectDen = Get<std::int64_t>(header, 64);
  if (info.pixelAspectDen == 0) {
    info.pixelAspectNum = 1;
    info.pixelAspectDen = 1;
  }
  info.rotation = Get<std::int32_t>(header, 72);
  const std::int32_t readable = std::min(info.count, std::max(done, 0));
  for (std::int32_t i = 0; i < readable; ++i) {
    const std::uint32_t packed = Get<std::uint32_t>(header, 76 + 4 * static_cast<std::size_t>(i));
    info.colors.push_back(crl::Color{static_cast<float>((packed >> 16) & 0xFF) / 255.0f,
                                     static_cast<float>((packed >> 8) & 0xFF) / 255.0f,
                                     static_cast<float>(packed & 0xFF) / 255.0f, 1.0f});
  }
  if (available != nullptr) *available = readable;
  return info;
}

std::optional<FilmstripTile> ReadFilmstripTile(const std::u16string& path, std::int32_t index) {
  std::int32_t available = 0;
  const std::optional<FilmstripInfo> info = ReadFilmstripHeader(path, &available);
  if (!info || index < 0 || index >= available) return std::nullopt;
  const std::uint64_t tileBytes =
      static_cast<std::uint64_t>(info->width) * static_cast<std::uint64_t>(info->height) * 4;
  const std::uint64_t offset =
      kFilmstripHeaderBytes + static_cast<std::uint64_t>(index) * tileBytes;
  std::error_code ec;
  const std::uint64_t size = fs::file_size(fs::path(path), ec);
  if (ec || size < offset + tileBytes) return std::nullopt;
  std::ifstream file(fs::path(path), std::ios::binary);
  auto pixels = std::make_shared<std::vector<std::uint8_t>>(tileBytes);
  file.seekg(static_cast<std::streamoff>(offset));
  if (!file.read(reinterpret_cast<char*>(pixels->data()),
                 static_cast<std::streamsize>(tileBytes))) {
    return std::nullopt;
  }
  return FilmstripTile{index, index * info->interval, info->width, info->height, std::move(pixels)};
}

std::uint32_t PackAccentColor(const crl::Color& color) {
  auto channel = [](float c) {
    return static_cast<std::uint32_t>(std::lround(std::clamp(c, 0.0f, 1.0f) * 255.0f));
  };
  return channel(color.r) << 16 | channel(color.g) << 8 | channel(color.b);
}

bool FilmstripFileWriter::Create(const std::u16string& path, const FilmstripInfo& plan,
                                 const rhv::project::MediaItem& item, bool* headerFailed) {
  if (headerFailed != nullptr) *headerFailed = false;
  plan_ = plan;
  identityHigh_ = item.identityHigh;
  identityLow_ = item.identityLow;
  fileSize_ = item.fileSize;
  tilesDone_ = 0;
  std::fill(std::begin(colors_), std::end(colors_), 0u);
  const fs::path target(path);
  std::error_code ec;
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  file_.open(target, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
  if (!file_.is_open()) return false;
  if (!WriteHeader()) {
    if (headerFailed != nullptr) *headerFailed = true;
  }
  return true;
}

bool FilmstripFileWriter::WriteHeader() {
  std::uint8_t header[kFilmstripHeaderBytes] = {};
  std::memcpy(header, kMagic, 4);
  Put<std::uint32_t>(header, 4, kVersion);
  Put<std::uint64_t>(header, 8, identityHigh_);
  Put<std::uint64_t>(header, 16, identityLow_);
  Put<std::uint64_t>(header, 24, fileSize_);
  Put<std::int32_t>(header, 32, plan_.count);
  Put<std::int32_t>(header, 36, tilesDone_);
  Put<std::int32_t>(header, 40, plan_.width);
  Put<std::int32_t>(header, 44, plan_.height);
  Put<std::int64_t>(header, 48, plan_.interval);
  Put<std::int64_t>(header, 56, plan_.pixelAspectNum);
  Put<std::int64_t>(header, 64, plan_.pixelAspectDen);
  Put<std::int32_t>(header, 72, plan_.rotation);
  for (std::size_t i = 0; i < kFilmstripMaxTiles; ++i)
    Put<std::uint32_t>(header, 76 + 4 * i, colors_[i]);
  file_.seekp(0);
  file_.write(reinterpret_cast<const char*>(header), sizeof header);
  file_.flush();
  return static_cast<bool>(file_);
}

bool FilmstripFileWriter::WriteTileBytes(std::int32_t index, const std::uint8_t* pixels) {
  if (!file_ || index < 0 || index >= plan_.count || pixels == nullptr) return false;
  const std::uint64_t tileBytes =
      static_cast<std::uint64_t>(plan_.width) * static_cast<std::uint64_t>(plan_.height) * 4;
  file_.seekp(static_cast<std::streamoff>(kFilmstripHeaderBytes +
                                          static_cast<std::uint64_t>(index) * tileBytes));
  file_.write(reinterpret_cast<const char*>(pixels), static_cast<std::streamsize>(tileBytes));
  return static_cast<bool>(file_);
}

bool FilmstripFileWriter::CommitTile(std::int32_t index, std::uint32_t packedColor) {
  if (index >= 0 && index < kFilmstripMaxTiles) colors_[index] = packedColor;
  if (index == tilesDone_) ++tilesDone_;
  return WriteHeader();
}

bool FilmstripFileWriter::WriteTile(std::int32_t index, const std::uint8_t* pixels,
                                    std::uint32_t packedColor) {
  return WriteTileBytes(index, pixels) && CommitTile(index, packedColor);
}

}  // namespace rhv::media
