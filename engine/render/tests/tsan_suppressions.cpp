// FFmpeg's decoding threads synchronise through atomics inside the system's libavcodec, which is
// not built with ThreadSanitizer, so frame buffers passed between them look like races. Only
// reports inside FFmpeg are silenced. Read by the ThreadSanitizer runtime; unused elsewhere.
extern "C" const char* __tsan_default_suppressions() {
  return "race:libavcodec.so\n"
         "race:libavutil.so\n";
}
