// The renderer's tests draw titles and slates, so Pango's font thread joins FFmpeg's.
#define RHV_MORE_TSAN_SUPPRESSIONS RHV_PANGO_TSAN_SUPPRESSIONS
#include "media/testing/ffmpeg_tsan_suppressions.h"
