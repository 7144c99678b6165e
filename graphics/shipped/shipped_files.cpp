#include "graphics/shipped/shipped_files.h"

#include <fstream>
#include <iterator>
#include <mutex>
#include <system_error>

#include "graphics/catalogs/graphic_font_catalog.h"
#include "graphics/catalogs/graphic_sound_catalog.h"
#include "graphics/shipped/embedded_shipped_files.h"
#include "platform/files/atomic_publish.h"

namespace rhv::project {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFontAddressPrefix = "bundled://fonts/";
constexpr std::string_view kSoundAddressPrefix = "bundled://sounds/";
constexpr std::uint16_t kFirstTableResource = 2000;
constexpr std::uint16_t kFillerResource = 4000;

std::vector<std::string> BuildTable() {
  std::vector<std::string> table;
  for (const GraphicFontAsset& font : GraphicFonts())
    table.push_back("graphic-fonts/" + font.assetPath.substr(kFontAddressPrefix.size()));
  for (const GraphicSoundInfo& sound : GraphicSounds())
    table.push_back("graphic-sounds/" + sound.assetPath.substr(kSoundAddressPrefix.size()));
  return table;
}

bool IsRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);  // follows links
}

// The carried writer: parent folders first, then the bytes through the atomic publish.
bool WriteShippedFileAtomically(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::error_code error;
  fs::create_directories(path.parent_path(), error);
  if (error) return false;
  return crl::platform::WriteFileAtomically(path, [&bytes](const fs::path& temporary) {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!bytes.empty()) {
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    }
    out.flush();
    return out.good();
  });
}

// Writes one entry when it is missing beside the executable; false only for a failed write.
bool WriteOneShippedFile(const crl::platform::AppFolderPaths& folders, std::string_view relative) {
  const auto beside = JoinRelativePath(folders.programDir, relative);
  if (beside && IsRegularFile(*beside)) return true;
  const auto target = JoinRelativePath(ShippedFolder(folders), relative);
  if (!target) return true;
  const std::vector<std::uint8_t> bytes = ShippedResourceBytes(relative);
  if (bytes.empty()) return true;
  return WriteShippedFileAtomically(*target, bytes);
}

// The one-time check of a process: a file missing beside the executable with a stamp that does
// not match writes the carried files out.
void EnsureShippedFiles() {
  const auto folders = crl::platform::AppDataFolders();
  if (!folders) return;
  static std::mutex shippedLock;
  const std::lock_guard lock(shippedLock);
  for (const std::string& relative : ShippedFileTable()) {
    const auto beside = JoinRelativePath(folders->programDir, relative);
    if (beside && IsRegularFile(*beside)) continue;
    if (!ShippedStampMatches(*folders)) WriteShippedFiles(*folders);
    return;
  }
}

void EnsureShippedFilesOnce() {
  static std::once_flag once;
  std::call_once(once, EnsureShippedFiles);
}

}  // namespace

const std::vector<std::string>& ShippedFileTable() {
  static const std::vector<std::string> table = BuildTable();
  return table;
}

std::optional<fs::path> JoinRelativePath(const fs::path& base, std::string_view relativePath) {
  if (relativePath.empty() || relativePath.front() == '/' || relativePath.front() == '\\' ||
      relativePath.find("..") != std::string_view::npos) {
    return std::nullopt;
  }
  fs::path joined = base;
  std::size_t start = 0;
  while (start < relativePath.size()) {
    const std::size_t slash = relativePath.find('/', start);
    const std::size_t end = slash == std::string_view::npos ? relativePath.size() : slash;
    const std::string_view segment = relativePath.substr(start, end - start);
    // A "." segment would name the same file under another key (and another cache entry of
    // the font inspection), so it is refused as ".." is.
    if (segment.empty() || segment == "." || segment.front() == '\\' ||
        segment.find(':') != std::string_view::npos) {
      return std::nullopt;
    }
    joined /= fs::path(std::string(segment));
    if (slash == std::string_view::npos || slash + 1 == relativePath.size()) break;
    start = slash + 1;
  }
  return joined;
}

fs::path ShippedFolder(const crl::platform::AppFolderPaths& folders) {
  return folders.dataDir / "shipped";
}

fs::path ShippedFilePath(std::string_view relativePath) {
  EnsureShippedFilesOnce();
  const auto folders = crl::platform::AppDataFolders();
  if (!folders) return {};
  const auto beside = JoinRelativePath(folders->programDir, relativePath);
  if (!beside) return {};
  if (IsRegularFile(*beside)) return *beside;
  const auto shipped = JoinRelativePath(ShippedFolder(*folders), relativePath);
  if (shipped && IsRegularFile(*shipped)) return *shipped;
  return *beside;
}

fs::path FillerListPath() {
  return ShippedFilePath(kFillerListPath);
}

std::string ShippedStampText() {
  std::string text = "rhv-shipped-v1\n" + std::to_string(ShippedFileTable().size()) + "\n";
  for (const std::string& relative : ShippedFileTable())
    text += relative + "\n";
  for (const GraphicSoundInfo& sound : GraphicSounds())
    text += sound.sha256 + "\n";
  return text;
}

bool ShippedStampMatches(const crl::platform::AppFolderPaths& folders) {
  std::ifstream in(ShippedFolder(folders) / ".stamp", std::ios::binary);
  if (!in) return false;
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return bytes == ShippedStampText();
}

void WriteShippedFiles(const crl::platform::AppFolderPaths& folders) {
  bool allWritten = true;
  for (const std::string& relative : ShippedFileTable())
    allWritten = WriteOneShippedFile(folders, relative) && allWritten;
  allWritten = WriteOneShippedFile(folders, kFillerListPath) && allWritten;
  if (!allWritten) return;
  const std::string stamp = ShippedStampText();
  WriteShippedFileAtomically(ShippedFolder(folders) / ".stamp",
                             std::vector<std::uint8_t>(stamp.begin(), stamp.end()));
}

std::vector<std::uint8_t> LoadResourceBytes(std::uint16_t id) {
  std::size_t index = 0;
  if (id == kFillerResource) {
    index = ShippedFileTable().size();
  } else if (id >= kFirstTableResource &&
             static_cast<std::size_t>(id - kFirstTableResource) < ShippedFileTable().size()) {
    index = id - kFirstTableResource;
  } else {
    return {};
  }
  const std::span<const std::uint8_t> bytes = EmbeddedShippedFile(index);
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> ShippedResourceBytes(std::string_view relativePath) {
  if (relativePath == kFillerListPath) return LoadResourceBytes(kFillerResource);
  const std::vector<std::string>& table = ShippedFileTable();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i] == relativePath) {
      return LoadResourceBytes(static_cast<std::uint16_t>(kFirstTableResource + i));
    }
  }
  return {};
}

bool RewriteShippedFile(std::string_view relativePath) {
  const auto folders = crl::platform::AppDataFolders();
  if (!folders) return false;
  const auto target = JoinRelativePath(ShippedFolder(*folders), relativePath);
  const std::vector<std::uint8_t> bytes = ShippedResourceBytes(relativePath);
  if (!target || bytes.empty()) return false;
  return WriteShippedFileAtomically(*target, bytes);
}

bool IsInShippedFolder(const fs::path& path) {
  const auto folders = crl::platform::AppDataFolders();
  if (!folders) return false;
  const fs::path folder = ShippedFolder(*folders).lexically_normal();
  const fs::path relative = path.lexically_normal().lexically_relative(folder);
  return !relative.empty() && *relative.begin() != "..";
}

}  // namespace rhv::project
