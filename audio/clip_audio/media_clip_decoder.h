#pragma once

#include "audio/clip_audio/clip_audio_decoder.h"

namespace rhv::engine {

// The opener that puts the media layer's FFmpeg audio decoder behind the clip readers: the one
// the editor hands to the mix, the loudness worker and beat detection.
OpenClipAudioDecoder MediaClipAudioDecoderOpener();

}  // namespace rhv::engine
