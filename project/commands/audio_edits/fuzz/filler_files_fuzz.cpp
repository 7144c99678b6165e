// Feeds arbitrary bytes to the filler list readers, as a shipped text list and as the user's word
// file: every entry read is trimmed and never empty, and the user's words come back each once.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <set>

#include "platform/testing/fuzz_files.h"
#include "platform/text/text_scan.h"
#include "project/commands/audio_edits/filler_list.h"

namespace {

bool IsTrimmedWord(const std::u16string& word) {
  return !word.empty() && crl::platform::text_scan::TrimWhiteSpace(word) == word;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::filesystem::path& folder = crl::platform::testing::EmptyScratchFolder();
  const std::filesystem::path shipped = folder / "en-US.txt";
  const std::filesystem::path custom = folder / "words.json";
  for (const std::filesystem::path& path : {shipped, custom}) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const rhv::project::FillerList list = rhv::project::LoadFillerList(shipped, custom);
  for (const rhv::project::FillerListEntry& entry : list.entries)
    if (!IsTrimmedWord(entry.word)) std::abort();
  const std::vector<std::u16string> words =
      rhv::project::commands::LoadUserFillerWords(custom, nullptr);
  std::set<std::u16string> seen;
  for (const std::u16string& word : words)
    if (!IsTrimmedWord(word) || !seen.insert(word).second) std::abort();
  return 0;
}
