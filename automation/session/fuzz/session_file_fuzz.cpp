// Any bytes as the session file: reading never crashes, and an accepted file written back reads
// the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "automation/session/session_file.h"
#include "platform/testing/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path folder = crl::platform::testing::EmptyScratchFolder();
  const std::filesystem::path path = folder / "automation-session.json";
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  crl::automation::AutomationSession session;
  std::string error;
  if (!crl::automation::ReadSessionFile(path, &session, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  crl::automation::AutomationSession again;
  if (!crl::automation::WriteSessionFile(path, session) ||
      !crl::automation::ReadSessionFile(path, &again) || again.nonce != session.nonce ||
      again.processId != session.processId || again.endpoint != session.endpoint) {
    std::abort();
  }
  return 0;
}
