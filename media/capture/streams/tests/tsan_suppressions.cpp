// libsrt is not built with ThreadSanitizer: its sockets are made on one thread and torn down on
// its own receiver threads under locks the sanitizer cannot see, so what it reports inside the
// library says nothing about our code. Races in our own code still count.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libsrt-gnutls.so.1.5\n";
}
