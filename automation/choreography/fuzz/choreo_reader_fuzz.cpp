// A choreography and one include file from the input (split at the first NUL), read from disk as
// the tools read them: never a crash, a hang or an unbounded expansion, and a document is ok
// exactly when it has no error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "automation/choreography/choreo_document.h"
#include "platform/testing/fuzz_files.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [document, include] = crl::platform::testing::SplitOnce(
      std::string_view(reinterpret_cast<const char*>(data), size), '\0');
  const std::filesystem::path folder = crl::platform::testing::EmptyScratchFolder();
  std::ofstream(folder / "take.choreo.json", std::ios::binary) << document;
  std::ofstream(folder / "shared.json", std::ios::binary) << include;
  const crl::ui::choreo::ReadResult result =
      crl::ui::choreo::ReadFile(folder / "take.choreo.json", {{"name", "value"}});
  if (result.ok != result.errors.empty()) std::abort();
  return 0;
}
