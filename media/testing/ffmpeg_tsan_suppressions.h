#pragma once

// The system's FFmpeg libraries and the encoder libraries they load are not built with
// ThreadSanitizer, so the synchronisation of their own coding threads (atomics inside them) is
// invisible to it, and buffers handed between those threads look like races. Only reports inside
// those libraries are silenced; races in our code are still reported. Read by the
// ThreadSanitizer runtime; unused in other builds. Include it from one source of a test binary
// (unity builds make that binary one translation unit); a binary whose tests reach other
// uninstrumented libraries defines RHV_MORE_TSAN_SUPPRESSIONS with their lines before including.
#define RHV_FFMPEG_TSAN_SUPPRESSIONS \
  "race:libavcodec.so\n"             \
  "race:libavutil.so\n"              \
  "race:libswscale.so\n"             \
  "race:libSvtAv1Enc.so\n"           \
  "race:libx264.so\n"                \
  "race:libx265.so\n"                \
  "race:libvpx.so\n"                 \
  "race:libdav1d.so\n"               \
  "race:libaom.so\n"

// Pango loads its fonts on a thread of its own through Fontconfig, which is not built with
// ThreadSanitizer either, and hands what that thread made back through GLib's locks, which wait
// on futexes the sanitizer does not see (a layout freed on the renderer's thread looks like a
// race with the font thread that wrote it): binaries whose tests draw text add these lines.
#define RHV_PANGO_TSAN_SUPPRESSIONS \
  "race:libpangoft2-1.0.so\n"      \
  "race:libfontconfig.so\n"        \
  "race:libglib-2.0.so\n"

#ifndef RHV_MORE_TSAN_SUPPRESSIONS
#define RHV_MORE_TSAN_SUPPRESSIONS ""
#endif

extern "C" const char* __tsan_default_suppressions() {
  return RHV_FFMPEG_TSAN_SUPPRESSIONS RHV_MORE_TSAN_SUPPRESSIONS;
}
