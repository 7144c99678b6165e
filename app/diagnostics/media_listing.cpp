#include "app/diagnostics/media_listing.h"

#include <charconv>
#include <cmath>
#include <string_view>

#include "platform/time/rational.h"

namespace rhv::app {
namespace {

using crl::platform::Json;

void AppendAscii(std::u16string& out, std::string_view text) {
  out.append(text.begin(), text.end());
}

void AppendInteger(std::u16string& out, long long value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  AppendAscii(out, std::string_view(buffer, result.ptr - buffer));
}

// Locale-free "%.<digits>f".
void AppendFixed(std::u16string& out, double value, int digits) {
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, digits);
  if (result.ec == std::errc()) AppendAscii(out, std::string_view(buffer, result.ptr - buffer));
}

std::u16string FileName(const project::MediaItem& item) {
  if (!item.fileName.empty()) return item.fileName;
  const std::size_t slash = item.path.rfind(u'/');
  return slash == std::u16string::npos ? item.path : item.path.substr(slash + 1);
}

double FrameRate(const project::MediaItem& item) {
  if (item.frameRate.den < 1) return 0.0;
  return static_cast<double>(item.frameRate.num) / static_cast<double>(item.frameRate.den);
}

Json MediaEntry(const project::MediaItem& item) {
  Json entry = Json::MakeObject();
  entry.Set("id", static_cast<int64_t>(item.id));
  entry.Set("name", Json(item.name));
  entry.Set("file", Json(FileName(item)));
  entry.Set("path", Json(item.path));
  entry.Set("kind", Json(item.KindName()));
  entry.Set("format", Json(MediaFormatSummary(item)));
  entry.Set("codec", Json(item.codec));
  entry.Set("pixelFormat", Json(item.pixelFormat));
  entry.Set("width", int64_t{item.width});
  entry.Set("height", int64_t{item.height});
  entry.Set("frameRate", FrameRate(item));
  entry.Set("sampleRate", int64_t{item.sampleRate});
  entry.Set("channels", int64_t{item.channelCount});
  entry.Set("videoStreams", int64_t{item.videoStreams});
  entry.Set("audioStreams", int64_t{item.audioStreams});
  entry.Set("durationSeconds",
            static_cast<double>(item.duration) / static_cast<double>(crl::kTicksPerSecond));
  entry.Set("durationTicks", int64_t{item.duration});
  entry.Set("fileSize", uint64_t{item.fileSize});
  return entry;
}

}  // namespace

std::u16string MediaFormatSummary(const project::MediaItem& item) {
  std::u16string text;
  if (!item.fontFamilies.empty()) {
    text = u"font";
    for (const std::u16string& face : item.fontFamilies)
      text += u" " + face;
    return text;
  }
  if (item.videoStreams > 0 || item.stillImage || item.animatedImage) {
    text += item.KindName();
    if (!item.codec.empty()) text += u" " + item.codec;
    if (item.width > 0 && item.height > 0) {
      text += u' ';
      AppendInteger(text, item.width);
      text += u'x';
      AppendInteger(text, item.height);
    }
    if (!item.stillImage && item.frameRate.num > 0 && item.frameRate.den > 0) {
      const double rate =
          static_cast<double>(item.frameRate.num) / static_cast<double>(item.frameRate.den);
      text += u' ';
      AppendFixed(text, rate, std::fabs(rate - std::round(rate)) < 0.005 ? 0 : 2);
      text += u" fps";
    }
    if (!item.pixelFormat.empty()) text += u" " + item.pixelFormat;
    if (item.videoBitDepth > 0) {
      text += u' ';
      AppendInteger(text, item.videoBitDepth);
      text += u"-bit";
    }
  }
  if (item.audioStreams > 0) {
    if (!text.empty()) text += u", ";
    text += u"audio";
    if (item.sampleRate > 0) {
      text += u' ';
      AppendInteger(text, item.sampleRate);
      text += u" Hz";
    }
    if (item.channelCount > 0) {
      text += u' ';
      AppendInteger(text, item.channelCount);
      text += u" ch";
    }
  }
  if (text.empty()) text = u"unknown";
  return text;
}

Json BuildMediaListing(const project::Project& project) {
  Json block = Json::MakeObject();
  block.Set("name", Json(project->name));
  block.Set("path", Json(project->filePath));
  Json media = Json::MakeArray();
  int64_t count = 0;
  for (const auto& item : project.media()) {
    if (!item) continue;
    media.Append(MediaEntry(*item));
    ++count;
  }
  block.Set("mediaCount", count);
  Json listing = Json::MakeObject();
  listing.Set("project", std::move(block));
  listing.Set("media", std::move(media));
  return listing;
}

}  // namespace rhv::app
