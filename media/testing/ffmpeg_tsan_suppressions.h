#pragma once

// The system's FFmpeg libraries are not built with ThreadSanitizer, so the synchronisation of
// their own decoding threads (atomics inside libavcodec) is invisible to it, and buffers handed
// between those threads look like races. Only reports inside FFmpeg are silenced; races in our
// code are still reported. Read by the ThreadSanitizer runtime; unused in other builds. Include
// it from one source of a test binary (unity builds make that binary one translation unit).
extern "C" const char* __tsan_default_suppressions() {
  return "race:libavcodec.so\n"
         "race:libavutil.so\n";
}
