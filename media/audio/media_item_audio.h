#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "media/audio/audio_decoder.h"
#include "project/clips/media_item.h"

namespace rhv::media {

// Opens `decoder` on the file that best serves playback of the item: its optimized media once
// that is ready, else its source. The other arguments go to AudioDecoder::Open unchanged.
bool OpenMediaItemAudio(AudioDecoder& decoder, const rhv::project::MediaItem& item, int streamIndex,
                        int sampleRate, int channels, SourceBytesProvider* bytes,
                        AudioDecoder::CancelFunction cancel);

// The cache file of an audio analysis of one stream of the item, inside `folder`: named by the
// file's identity, size and time stamps, so a changed file gets a new name.
std::u16string AudioCacheFileName(std::u16string_view folder, const rhv::project::MediaItem& item,
                                  std::int32_t streamIndex, std::string_view extension);

// The band-peak cache file of one audio stream (".fbp"; waveform peaks use ".fpk").
std::u16string BandPeakCachePath(std::u16string_view folder, const rhv::project::MediaItem& item,
                                 std::int32_t streamIndex);

}  // namespace rhv::media
