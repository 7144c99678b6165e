#include "media/audio/media_item_audio.h"

#include <cstdio>
#include <utility>

#include "platform/text/text_conversion.h"

namespace rhv::media {

bool OpenMediaItemAudio(AudioDecoder& decoder, const rhv::project::MediaItem& item, int streamIndex,
                        int sampleRate, int channels, SourceBytesProvider* bytes,
                        AudioDecoder::CancelFunction cancel) {
  const bool optimized = item.optimizedState == rhv::project::OptimizedMediaState::Ready &&
                         !item.optimizedPath.empty();
  return decoder.Open(optimized ? item.optimizedPath : item.path, streamIndex, sampleRate, channels,
                      bytes, std::move(cancel));
}

std::u16string AudioCacheFileName(std::u16string_view folder, const rhv::project::MediaItem& item,
                                  std::int32_t streamIndex, std::string_view extension) {
  char name[160];
  std::snprintf(name, sizeof name, "%016llx%016llx_%llu_%016llx_%016llx_%d",
                static_cast<unsigned long long>(item.identityHigh),
                static_cast<unsigned long long>(item.identityLow),
                static_cast<unsigned long long>(item.fileSize),
                static_cast<unsigned long long>(item.sourceWriteStamp),
                static_cast<unsigned long long>(item.sourceChangeStamp), streamIndex);
  std::u16string path(folder);
  if (!path.empty() && path.back() != u'/') path.push_back(u'/');
  path += crl::platform::WidenText(name);
  path += crl::platform::WidenText(extension);
  return path;
}

std::u16string BandPeakCachePath(std::u16string_view folder, const rhv::project::MediaItem& item,
                                 std::int32_t streamIndex) {
  return AudioCacheFileName(folder, item, streamIndex, ".fbp");
}

}  // namespace rhv::media
