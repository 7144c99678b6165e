// FFmpeg's own coding threads are invisible to ThreadSanitizer, and so is Pango's font thread,
// which the renderer's slates and titles reach.
#define RHV_MORE_TSAN_SUPPRESSIONS RHV_PANGO_TSAN_SUPPRESSIONS
#include "media/testing/ffmpeg_tsan_suppressions.h"
