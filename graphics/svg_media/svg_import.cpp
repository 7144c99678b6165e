#include "graphics/svg_media/svg_import.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "graphics/svg/svg_parser.h"
#include "graphics/svg_media/svg_animation.h"
#include "graphics/svg_media/svg_document_check.h"
#include "platform/files/posix_file.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {

namespace {

constexpr float kMaxSvgSide = 2147483648.0f;

enum class SvgFileStatus { kRead, kNotRegular, kTooLarge, kUnreadable };

SvgFileStatus ReadSvgBytes(std::u16string_view path, std::string& bytes) {
  bytes.clear();
  if (path.empty()) return SvgFileStatus::kNotRegular;
  const std::filesystem::path systemPath(crl::platform::NarrowText(path));
  // Opened without blocking (a FIFO or device swapped in never hangs the caller) and checked on
  // the descriptor itself, so the size read is the size of what is open.
  crl::platform::UniqueFd fd = crl::platform::OpenRegularFile(systemPath, O_RDONLY | O_CLOEXEC);
  if (!fd.valid()) {
    std::error_code ignored;
    return std::filesystem::is_regular_file(systemPath, ignored) ? SvgFileStatus::kUnreadable
                                                                  : SvgFileStatus::kNotRegular;
  }
  struct stat status {};
  if (fstat(fd.get(), &status) != 0) return SvgFileStatus::kUnreadable;
  const auto size = static_cast<std::uint64_t>(status.st_size);
  if (size > kMaxSvgBytes) return SvgFileStatus::kTooLarge;
  if (size == 0) return SvgFileStatus::kUnreadable;
  bytes.resize(static_cast<std::size_t>(size));
  const auto read = crl::platform::ReadUpTo(fd.get(), bytes.data(), bytes.size());
  if (!read || *read != bytes.size()) {
    bytes.clear();
    return SvgFileStatus::kUnreadable;
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
  return SvgFileStatus::kRead;
}

// Rounded half away from zero, at least 1.
std::int32_t PixelSide(float side) {
  return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::round(side)));
}

}  // namespace

std::string ReadSvgFile(std::u16string_view path) {
  std::string bytes;
  ReadSvgBytes(path, bytes);
  return bytes;
}

SvgImportInfo InspectSvgFile(std::u16string_view path) {
  std::string bytes;
  const SvgFileStatus status = ReadSvgBytes(path, bytes);
  if (!bytes.empty()) return InspectSvgText(std::move(bytes));
  SvgImportInfo info;
  if (status == SvgFileStatus::kNotRegular) {
    info.error = "The SVG file was not found or is not a regular file.";
  } else if (status == SvgFileStatus::kTooLarge) {
    info.error = "This SVG is larger than 16 MB. Export a simpler file and import that.";
  } else {
    info.error = "The SVG file is empty or could not be read.";
  }
  return info;
}

SvgImportInfo InspectSvgText(std::string text) {
  SvgImportInfo info;
  SvgInspection inspection = InspectSvgDocument(text);
  info.unsupportedFeatures = std::move(inspection.unsupportedFeatures);
  if (inspection.picture == nullptr) {
    info.error = std::move(inspection.error);
    return info;
  }
  info.width = PixelSide(inspection.picture->width);
  info.height = PixelSide(inspection.picture->height);
  auto smil = std::find(info.unsupportedFeatures.begin(), info.unsupportedFeatures.end(),
                        "SVG animation (SMIL)");
  if (smil != info.unsupportedFeatures.end()) {
    // Opened on the caller's own text at the smallest raster, only to learn whether it plays
    // and how long it lasts; otherwise the picture is used still and the note says why.
    SvgAnimation animation;
    if (animation.Open(std::move(text), 1, 1)) {
      info.duration = std::max(kShortestSvgAnimation, animation.End());
      info.unsupportedFeatures.erase(smil);
    } else {
      info.animationNote = animation.Error();
    }
  }
  return info;
}

SvgInspection InspectSvgDocument(std::string text) {
  SvgInspection inspection;
  if (text.empty()) {
    inspection.error = "The SVG file is empty.";
    return inspection;
  }
  if (text.size() > kMaxSvgBytes) {
    inspection.error = "This SVG is larger than 16 MB.";
    return inspection;
  }
  if (!CheckSvgDocument(text, inspection.unsupportedFeatures, inspection.error)) {
    return inspection;
  }
  std::unique_ptr<SvgPicture> picture = ParseSvgPicture(text.data(), "px", 96.0f);
  if (picture == nullptr) {
    inspection.error = "RHV could not parse this SVG. Check that the file is well-formed.";
    return inspection;
  }
  const auto usable = [](float side) {
    return std::isfinite(side) && side > 0.0f && side < kMaxSvgSide;
  };
  if (!usable(picture->width) || !usable(picture->height)) {
    inspection.error =
        "This SVG does not declare finite, representable dimensions in width, height, or viewBox.";
    return inspection;
  }
  inspection.picture = std::move(picture);
  return inspection;
}

}  // namespace rhv::media
