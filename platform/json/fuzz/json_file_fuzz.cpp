// Loads a JSON file and its ".bak" backup, both made of fuzz bytes. The first byte chooses the
// setting: bit 0 the file exists, bit 1 the backup exists, bit 2 documents above version 2 are
// refused, bit 3 the load is cancelled at the cancel check numbered by bits 4-5 (plus one), bit 6
// a folder stands where the file belongs. The rest is the file's bytes, a form feed, the
// backup's bytes.
//
// Whatever the bytes, the load must pick the first usable document, hand out nothing else, and
// never lose a byte: a file it could not use stays where it was or is copied aside whole, and a
// cancelled load changes no file at all.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"
#include "platform/json/json_file.h"
#include "platform/testing/fuzz_files.h"
#include "platform/testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using crl::platform::Json;
using crl::platform::JsonFileLoad;
using crl::platform::JsonFileStatus;
using crl::platform::testing::ReadText;
using crl::platform::testing::WriteText;

void Require(bool property) {
  if (!property) __builtin_trap();
}

struct Setting {
  bool fileExists = false;
  bool backupExists = false;
  bool checkVersion = false;
  int cancelAtCall = 0;  // 0: never
  bool folderAsFile = false;
};

Setting SettingOf(std::uint8_t flags) {
  Setting setting;
  setting.fileExists = (flags & 1) != 0;
  setting.backupExists = (flags & 2) != 0;
  setting.checkVersion = (flags & 4) != 0;
  if ((flags & 8) != 0) setting.cancelAtCall = ((flags >> 4) & 3) + 1;
  setting.folderAsFile = setting.fileExists && (flags & 64) != 0;
  return setting;
}

bool Acceptable(const Json& document, bool checkVersion) {
  return !checkVersion || document.Member("version").IntOr(0) <= 2;
}

// The document the loader should take from these bytes, or nothing.
std::optional<Json> UsableDocument(std::string_view bytes, bool checkVersion) {
  Json document;
  if (!Json::Parse(bytes, &document) || !Acceptable(document, checkVersion)) return std::nullopt;
  return document;
}

// Parsed, but refused for its version: a newer program's document, which is never replaced.
bool RefusedForVersion(std::string_view bytes, bool checkVersion) {
  Json document;
  return Json::Parse(bytes, &document) && !Acceptable(document, checkVersion);
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Setting setting = SettingOf(data[0]);
  const auto parts = crl::platform::testing::SplitOnce(
      std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), '\f');
  const std::string_view fileBytes = parts.first;
  const std::string_view backupBytes = parts.second;

  const fs::path folder = crl::platform::testing::EmptyScratchFolder();
  const fs::path file = folder / "settings.json";
  const fs::path backup = folder / "settings.json.bak";
  const fs::path fileAside = folder / "settings.json.unreadable";
  const fs::path backupAside = folder / "settings.json.bak.unreadable";
  if (setting.folderAsFile) {
    fs::create_directory(file);
  } else if (setting.fileExists) {
    WriteText(file, std::string(fileBytes));
  }
  if (setting.backupExists) WriteText(backup, std::string(backupBytes));
  const std::vector<std::string> namesBefore = Names(folder);

  int cancelChecks = 0;
  crl::platform::JsonCancelCallback cancel;
  if (setting.cancelAtCall != 0) {
    cancel = [&] { return ++cancelChecks >= setting.cancelAtCall; };
  }
  const Json untouched("untouched");
  Json out = untouched;
  const JsonFileLoad load = crl::platform::ReadJsonFile(
      file, &out, [&](const Json& document) { return Acceptable(document, setting.checkVersion); },
      cancel);

  const bool fileIsData = setting.fileExists && !setting.folderAsFile;
  const std::optional<Json> fromFile =
      fileIsData ? UsableDocument(fileBytes, setting.checkVersion) : std::nullopt;
  const std::optional<Json> fromBackup =
      setting.backupExists ? UsableDocument(backupBytes, setting.checkVersion) : std::nullopt;
  const auto fileHolds = [&](std::string_view bytes) { return ReadText(file) == bytes; };
  const auto backupIntact = [&] {
    return !setting.backupExists || ReadText(backup) == backupBytes;
  };

  switch (load.status) {
    case JsonFileStatus::Canceled:
      Require(setting.cancelAtCall != 0);
      Require(out == untouched);
      Require(Names(folder) == namesBefore);
      Require(!fileIsData || fileHolds(fileBytes));
      Require(backupIntact());
      break;
    case JsonFileStatus::Loaded:
      Require(fromFile && out == *fromFile);
      Require(Names(folder) == namesBefore);
      Require(fileHolds(fileBytes));
      Require(backupIntact());
      break;
    case JsonFileStatus::Restored:
      Require(!fromFile && fromBackup && out == *fromBackup);
      Require(backupIntact());
      if (setting.folderAsFile) {
        Require(fs::is_directory(file));
      } else if (fileIsData && RefusedForVersion(fileBytes, setting.checkVersion)) {
        Require(fileHolds(fileBytes) && ReadText(fileAside) == fileBytes);
      } else {
        Require(fileHolds(backupBytes));
        Require(!fileIsData || ReadText(fileAside) == fileBytes);
      }
      break;
    case JsonFileStatus::NotFound:
      Require(!setting.fileExists && !setting.backupExists);
      Require(out == untouched && Names(folder).empty());
      break;
    case JsonFileStatus::Unreadable:
      Require(!fromFile && !fromBackup && out == untouched);
      Require(setting.fileExists || setting.backupExists);
      Require(!setting.fileExists || !load.error.empty());
      Require(!setting.backupExists || !load.backupError.empty());
      Require(!fileIsData || (fileHolds(fileBytes) && ReadText(fileAside) == fileBytes));
      Require(!setting.backupExists || (backupIntact() && ReadText(backupAside) == backupBytes));
      break;
  }
  // Without a cancel the outcome is fully decided by the bytes.
  if (setting.cancelAtCall == 0) {
    Require(load.status != JsonFileStatus::Canceled);
    if (fromFile) Require(load.status == JsonFileStatus::Loaded);
    if (!fromFile && fromBackup) Require(load.status == JsonFileStatus::Restored);
  }
  return 0;
}
