// FFmpeg's own coding threads are invisible to ThreadSanitizer; the one list of what that hides.
#include "media/testing/ffmpeg_tsan_suppressions.h"
