#include "media/analyses/optimized/optimized_media_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace rhv::media {

namespace fs = std::filesystem;

namespace {

// Output side: the source side scaled, rounded, made even, at least 2.
std::int32_t OptimizedSide(std::int32_t source, double scale) {
  const auto rounded = static_cast<std::int64_t>(std::floor(source * scale + 0.5));
  return static_cast<std::int32_t>(std::max<std::int64_t>(rounded - rounded % 2, 2));
}

bool AllHexDigits(std::u16string_view text) {
  return std::all_of(text.begin(), text.end(), [](char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  });
}

// Consumes one or more decimal digits from the front of `text`.
bool TakeDigits(std::u16string_view& text) {
  std::size_t n = 0;
  while (n < text.size() && text[n] >= u'0' && text[n] <= u'9') ++n;
  text.remove_prefix(n);
  return n > 0;
}

bool TakePrefix(std::u16string_view& text, std::u16string_view prefix) {
  if (text.substr(0, prefix.size()) != prefix) return false;
  text.remove_prefix(prefix.size());
  return true;
}

}  // namespace

std::uint64_t OptimizedMediaIdentityHash(const rhv::project::MediaItem& item) {
  constexpr std::uint64_t kPrime = 0x100000001b3ull;
  std::uint64_t hash = 0x14650fb0739d0383ull;
  for (char16_t unit : item.path) {
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
    hash = (hash ^ unit) * kPrime;
  }
  for (const std::uint64_t word : {item.identityHigh, item.identityLow, item.fileSize,
                                   static_cast<std::uint64_t>(item.sourceWriteStamp)}) {
    hash = (hash ^ word) * kPrime;
  }
  return hash ^ static_cast<std::uint64_t>(item.sourceChangeStamp);
}

OptimizedMediaPlan PlanOptimizedMedia(const rhv::project::MediaItem& item,
                                      std::int32_t targetWidth, std::int32_t targetHeight,
                                      const OptimizedMediaDevice& device,
                                      const std::u16string& folder, std::int32_t sharePercent) {
  if (item.stillImage || item.videoStreams < 1 || item.duration < 1 || item.width < 1 ||
      item.height < 1 || folder.empty() || item.codec == u"svg" || item.codec == u"lottie") {
    return {};
  }
  const bool share = sharePercent >= 1 && sharePercent <= 99;
  if (share) {
    targetWidth = static_cast<std::int32_t>(static_cast<std::int64_t>(sharePercent) * item.width / 100);
    targetHeight =
        static_cast<std::int32_t>(static_cast<std::int64_t>(sharePercent) * item.height / 100);
  }
  targetWidth = std::max(targetWidth, 320);
  targetHeight = std::max(targetHeight, 180);
  const double scale = std::min({1.0, static_cast<double>(targetWidth) / item.width,
                                 static_cast<double>(targetHeight) / item.height});
  OptimizedMediaPlan plan;
  plan.required = true;
  plan.width = OptimizedSide(item.width, scale);
  plan.height = OptimizedSide(item.height, scale);
  const bool tenBit = item.videoBitDepth > 8;
  plan.profile = tenBit ? u"hevc_all_intra_gpu" : u"h264_all_intra_gpu";
  char name[96];
  std::snprintf(name, sizeof name, "%016llx_v2_%dx%d%s",
                static_cast<unsigned long long>(OptimizedMediaIdentityHash(item)), plan.width,
                plan.height, tenBit ? "_p010.mkv" : "_nv12.mkv");
  plan.path = (fs::path(folder) / name).u16string();
  if (!device.hardwareAdapter || !device.videoDevice) {
    plan.description = u"Optimize for low-latency random access; GPU decode is unavailable.";
  } else if (plan.width == item.width && plan.height == item.height) {
    plan.description = u"Build an all-intra GPU preview for frame-accurate random access.";
  } else if (share) {
    plan.description = u"Build an all-intra GPU preview at a share of the source resolution.";
  } else {
    plan.description = u"Build an all-intra GPU preview at the working resolution.";
  }
  return plan;
}

bool IsOptimizedMediaFileName(const fs::path& path) {
  if (path.extension().u16string() != u".mkv") return false;
  const std::u16string stemText = path.stem().u16string();
  std::u16string_view stem = stemText;
  if (stem.size() < 16 || !AllHexDigits(stem.substr(0, 16))) return false;
  stem.remove_prefix(16);
  if (!TakePrefix(stem, u"_v") || !TakeDigits(stem) || !TakePrefix(stem, u"_") ||
      !TakeDigits(stem) || !TakePrefix(stem, u"x") || !TakeDigits(stem)) {
    return false;
  }
  return stem == u"_nv12" || stem == u"_p010";
}

OptimizedMediaCheck CheckOptimizedMedia(const rhv::project::MediaItem& item,
                                        const OptimizedMediaPlan& plan, bool recordedFileFound,
                                        std::int64_t sourceTime, std::int64_t optimizedTime) {
  if (!plan.required || item.optimizedState != rhv::project::OptimizedMediaState::Ready ||
      item.optimizedPath.empty() || fs::path(item.optimizedPath) != fs::path(plan.path) ||
      item.optimizedWidth != plan.width || item.optimizedHeight != plan.height) {
    return OptimizedMediaCheck::Generate;
  }
  if (!recordedFileFound) return OptimizedMediaCheck::Refresh;
  if (sourceTime <= 0) return OptimizedMediaCheck::UpToDate;
  if (optimizedTime > 0 && sourceTime > optimizedTime) return OptimizedMediaCheck::Refresh;
  return OptimizedMediaCheck::UpToDate;
}

bool CanReuseOptimizedFile(const OptimizedMediaPlan& plan, bool regularFileExists,
                           std::int64_t sourceTime, std::int64_t outputTime) {
  return !plan.replaceExisting && regularFileExists && sourceTime > 0 && outputTime > 0 &&
         outputTime >= sourceTime;
}

}  // namespace rhv::media
