// libpulse is not built with ThreadSanitizer: its own lock-free memory pools hand buffers from
// one connection's thread to another's with atomics the sanitizer cannot see, so what it
// reports inside the library says nothing about our code. Races in our own code still count.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libpulsecommon-16.1.so\n"
         "called_from_lib:libpulse.so.0\n";
}
