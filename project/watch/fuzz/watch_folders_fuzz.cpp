// Reads fuzz bytes as a watch folders file. Whatever the read accepts must keep the document's
// rules (no folder without a path or with id 0, every id below nextId, counters never below 1),
// and writing it and reading that back must give the same folders and counters: the file is
// written after every change, so anything that moves on a save is lost for good.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"
#include "project/watch/watch_folders.h"

namespace {

using crl::platform::Json;
using rhv::project::WatchFolder;
using rhv::project::WatchFolders;

void Require(bool property) {
  if (!property) __builtin_trap();
}

bool SameFolders(const std::vector<WatchFolder>& a, const std::vector<WatchFolder>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].id != b[i].id || a[i].path != b[i].path || a[i].recursive != b[i].recursive ||
        a[i].enabled != b[i].enabled || a[i].filter != b[i].filter) {
      return false;
    }
  }
  return true;
}

void CheckRules(const WatchFolders& document) {
  Require(document.nextId >= 1 && document.nextToken >= 1);
  Require(document.tokens.empty());
  for (const WatchFolder& folder : document.folders) {
    Require(!folder.path.empty());
    Require(folder.id != 0 && folder.id < document.nextId);
  }
}

// Reads the text as it was saved, checking that it parses at all.
WatchFolders ReadSaved(const std::string& text) {
  Json saved;
  Require(Json::Parse(text, &saved));
  WatchFolders document;
  Require(document.FromJson(saved));
  return document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Json value;
  if (!Json::Parse(text, &value)) return 0;

  WatchFolders document;
  document.folders.push_back(WatchFolder{5, u"/before"});
  std::vector<std::string> messages;
  const bool read = document.FromJson(value, &messages);
  Require(read == (value.Kind() == crl::platform::JsonKind::kObject));
  if (!read) {
    // Refused whole, with the one message, and the document as it was.
    Require(messages.size() == 1 && !messages[0].empty());
    Require(document.folders.size() == 1 && document.folders[0].path == u"/before");
    return 0;
  }
  Require(messages.empty());
  CheckRules(document);

  // Saved the way the file writer saves it, and the compact form too.
  for (const int indent : {2, 0}) {
    const WatchFolders again = ReadSaved(document.ToJson().Dump(indent));
    CheckRules(again);
    Require(SameFolders(again.folders, document.folders));
    Require(again.nextId == document.nextId);
    Require(again.nextToken == document.nextToken);
  }
  return 0;
}
