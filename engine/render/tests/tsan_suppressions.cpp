// Pango loads its fonts on a thread of its own through Fontconfig, which is not built with
// ThreadSanitizer either, so its hand-overs look like races just as FFmpeg's do.
#define RHV_MORE_TSAN_SUPPRESSIONS \
  "race:libpangoft2-1.0.so\n"      \
  "race:libfontconfig.so\n"
#include "media/testing/ffmpeg_tsan_suppressions.h"
