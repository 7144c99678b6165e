// Auto Balance and De-noise decode real clips here through FFmpeg's own threads.
#include "media/testing/ffmpeg_tsan_suppressions.h"
