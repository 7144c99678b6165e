// The system's FFmpeg libraries run decoding threads, and Pango loads its fonts on a thread of
// its own through Fontconfig; neither is built with ThreadSanitizer, so their synchronisation is
// invisible to it and data handed between their threads looks like races. Only reports inside
// those libraries are silenced; races in our code are still reported. Read by the
// ThreadSanitizer runtime; unused in other builds (this binary is one translation unit, so the
// definition stands alone).
extern "C" const char* __tsan_default_suppressions() {
  return "race:libavcodec.so\n"
         "race:libavutil.so\n"
         "race:libpangoft2-1.0.so\n"
         "race:libfontconfig.so\n";
}
