#include "media/analyses/cutout/cutout_still.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <system_error>

#include "media/cutout/cutout_matte.h"
#include "media/video/video_decoder.h"
#include "platform/files/atomic_publish.h"
#include "platform/files/posix_file.h"

namespace rhv::media {

namespace fs = std::filesystem;

namespace {

constexpr char kCutoutMagic[4] = {'R', 'V', 'C', 'T'};
constexpr std::uint32_t kCutoutVersion = 1;

std::uint32_t CutoutFieldAt(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void PutCutoutField(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
}

}  // namespace

std::u16string CutoutCachePath(const std::u16string& cacheFolder,
                               const rhv::project::MediaItem& item, std::int32_t width,
                               std::int32_t height) {
  char name[160];
  std::snprintf(name, sizeof name, "%016llx%016llx_%llu_%016llx_%016llx_%dx%d.cutout",
                static_cast<unsigned long long>(item.identityHigh),
                static_cast<unsigned long long>(item.identityLow),
                static_cast<unsigned long long>(item.fileSize),
                static_cast<unsigned long long>(item.sourceWriteStamp),
                static_cast<unsigned long long>(item.sourceChangeStamp), width, height);
  return (fs::path(cacheFolder) / name).u16string();
}

std::optional<CutoutStill> ReadCutoutFile(const fs::path& path) {
  const crl::platform::UniqueFd fd = crl::platform::OpenRegularFile(path, O_RDONLY);
  if (!fd.valid()) return std::nullopt;
  unsigned char header[kCutoutHeaderBytes];
  const std::optional<std::size_t> got =
      crl::platform::ReadUpTo(fd.get(), reinterpret_cast<char*>(header), sizeof header);
  if (!got || *got != sizeof header) return std::nullopt;
  if (std::memcmp(header, kCutoutMagic, 4) != 0 || CutoutFieldAt(header + 4) != kCutoutVersion)
    return std::nullopt;
  const std::uint32_t width = CutoutFieldAt(header + 8);
  const std::uint32_t height = CutoutFieldAt(header + 12);
  if (width == 0 || height == 0 || width > kCutoutMaxSide || height > kCutoutMaxSide)
    return std::nullopt;
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  // A header is 16 bytes and may promise 256 MiB: only a file that holds them gets the buffer.
  struct stat facts {};
  if (::fstat(fd.get(), &facts) != 0 ||
      static_cast<std::uint64_t>(facts.st_size) < kCutoutHeaderBytes + bytes) {
    return std::nullopt;
  }
  auto pixels = std::make_shared<std::vector<std::uint8_t>>(bytes);
  const std::optional<std::size_t> read =
      crl::platform::ReadUpTo(fd.get(), reinterpret_cast<char*>(pixels->data()), bytes);
  if (!read || *read != bytes) return std::nullopt;
  return CutoutStill{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height),
                     std::move(pixels)};
}

bool WriteCutoutFile(const fs::path& path, const CutoutStill& still) {
  if (!still.pixels || still.width <= 0 || still.height <= 0) return false;
  const std::size_t bytes = static_cast<std::size_t>(still.width) *
                            static_cast<std::size_t>(still.height) * 4;
  if (still.pixels->size() < bytes) return false;
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  std::string header(kCutoutMagic, sizeof kCutoutMagic);
  PutCutoutField(header, kCutoutVersion);
  PutCutoutField(header, static_cast<std::uint32_t>(still.width));
  PutCutoutField(header, static_cast<std::uint32_t>(still.height));
  return crl::platform::WriteFileAtomically(path, [&](const fs::path& temporary) {
    crl::platform::UniqueFd fd = crl::platform::CreateFileReplacingName(temporary);
    if (!fd.valid()) return false;
    const std::string_view pixels(reinterpret_cast<const char*>(still.pixels->data()), bytes);
    return crl::platform::WriteAll(fd.get(), header) && crl::platform::WriteAll(fd.get(), pixels) &&
           fd.Close();
  });
}

std::optional<CutoutStill> BuildCutoutStill(const rhv::project::MediaItem& item,
                                            const std::atomic<bool>* cancel,
                                            std::string* message) {
  auto say = [message](std::string text) {
    if (message != nullptr) *message = std::move(text);
  };
  rhv::project::MediaItem software = item;
  software.softwareDecodeOnly = true;
  VideoDecoder decoder = VideoDecoder::Create();
  if (!decoder.Open(software)) {
    say(decoder.LastError().empty() ? "The file could not be decoded for Cutout."
                                    : decoder.LastError());
    return std::nullopt;
  }
  if (cancel != nullptr && cancel->load()) return std::nullopt;
  const std::optional<VideoFrame> frame = decoder.ReadFrame();
  const BgraFrameCheck check = frame ? CheckBgraFrame(*frame) : BgraFrameCheck{};
  if (!check.ok) {
    say("Cutout needs a complete BGRA picture frame.");
    return std::nullopt;
  }
  auto rgba = std::make_shared<std::vector<std::uint8_t>>();
  BgraToRgba(frame->pixels->data(), frame->width, frame->height, check.stride, *rgba);
  return CutoutStill{frame->width, frame->height, std::move(rgba)};
}

}  // namespace rhv::media
