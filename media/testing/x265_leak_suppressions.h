#pragma once

// libx265 keeps one allocation of its own per bit depth for the life of the process (the library
// is never unloaded); it is not ours to free. Read by the leak checker of AddressSanitizer builds;
// unused in others. Include it from one source of a test binary that opens libx265 (unity
// builds make that binary one translation unit).
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libx265.so\n";
}
#endif
#endif
