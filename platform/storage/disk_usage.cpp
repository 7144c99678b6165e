#include "platform/storage/disk_usage.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <system_error>
#include <utility>

namespace crl::platform {
namespace {

namespace fs = std::filesystem;

// Appends the code point of the well-formed UTF-8 sequence at the start of `bytes` and returns
// its length, or returns 0 when it is not well formed.
std::size_t AppendUtf8Sequence(std::string_view bytes, std::u16string& out) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  std::size_t length = 0;
  char32_t code = 0;
  char32_t minimum = 0;
  if (lead < 0x80) {
    out.push_back(static_cast<char16_t>(lead));
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(bytes[i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  // Overlong forms and surrogates would give two byte strings the same key.
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  if (code < 0x10000) {
    out.push_back(static_cast<char16_t>(code));
  } else {
    code -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
  }
  return length;
}

std::u16string KeyText(std::string_view bytes) {
  std::u16string key;
  key.reserve(bytes.size());
  while (!bytes.empty()) {
    std::size_t used = AppendUtf8Sequence(bytes, key);
    if (used == 0) {
      key.push_back(static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(bytes[0])));
      used = 1;
    }
    bytes.remove_prefix(used);
  }
  return key;
}

bool KeyLess(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // char16_t is unsigned, so this compares units as unsigned 16-bit values
}

// Whether the folder keyed `inner` is `outer` or lies inside it. Only the root's key ends in
// '/', and everything lies inside the root.
bool Covers(const std::u16string& outer, const std::u16string& inner) {
  if (outer == inner) return true;
  if (outer.empty() || outer.size() >= inner.size()) return false;
  if (inner.compare(0, outer.size(), outer) != 0) return false;
  return outer.back() == u'/' || inner[outer.size()] == u'/';
}

bool IsNotFound(const std::error_code& error) {
  return error == std::errc::no_such_file_or_directory;
}

void AddFileSize(const fs::directory_entry& entry, ResourceDiskUsage& usage) {
  std::error_code error;
  const bool regular = entry.is_regular_file(error);
  // A file removed while the walk runs, or a dangling link, holds no bytes to miss.
  if (error) {
    if (!IsNotFound(error)) usage.partial = true;
    return;
  }
  if (!regular) return;
  const std::uintmax_t size = entry.file_size(error);
  if (error) {
    if (!IsNotFound(error)) usage.partial = true;
    return;
  }
  usage.bytes = AddSaturating(usage.bytes, size);
}

void MeasureOne(const fs::path& folder, ResourceDiskUsage& usage) {
  std::error_code error;
  const fs::file_status status = fs::status(folder, error);
  if (error) {
    // A cache folder that was never made is empty, not unreadable.
    if (!IsNotFound(error)) usage.partial = true;
    return;
  }
  if (fs::is_regular_file(status)) {
    const std::uintmax_t size = fs::file_size(folder, error);
    if (error) {
      usage.partial = true;
    } else {
      usage.bytes = AddSaturating(usage.bytes, size);
    }
    return;
  }
  if (status.type() == fs::file_type::not_found || status.type() == fs::file_type::none) return;

  fs::recursive_directory_iterator walk(folder, fs::directory_options::skip_permission_denied,
                                        error);
  if (error) {
    usage.partial = true;
    return;
  }
  const fs::recursive_directory_iterator end;
  if (walk == end) {
    // Skipping denied folders also hides a listed folder that cannot be opened at all, which
    // would otherwise pass for an empty one.
    fs::directory_iterator probe(folder, error);
    if (error) usage.partial = true;
    return;
  }
  while (walk != end) {
    AddFileSize(*walk, usage);
    walk.increment(error);
    if (error) {
      usage.partial = true;
      return;
    }
  }
}

}  // namespace

std::uint64_t AddSaturating(std::uint64_t total, std::uint64_t amount) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  return amount > kMax - total ? kMax : total + amount;
}

std::u16string DiskFolderKey(const fs::path& path) {
  std::error_code error;
  fs::path key = fs::absolute(path, error);
  if (error) key = path;
  fs::path resolved = fs::weakly_canonical(key, error);
  if (!error) key = std::move(resolved);
  std::u16string text = KeyText(key.lexically_normal().native());
  while (text.size() > 1 && text.back() == u'/')
    text.pop_back();
  return text;
}

std::vector<fs::path> PrepareDiskFolders(const std::vector<fs::path>& folders) {
  std::vector<std::pair<fs::path, std::u16string>> keyed;
  keyed.reserve(folders.size());
  for (const fs::path& folder : folders) {
    if (folder.empty()) continue;
    std::u16string key = DiskFolderKey(folder);
    if (key.empty()) continue;
    keyed.emplace_back(folder, std::move(key));
  }
  std::sort(keyed.begin(), keyed.end(),
            [](const auto& a, const auto& b) { return KeyLess(a.second, b.second); });

  std::vector<const std::u16string*> keptKeys;
  std::vector<fs::path> kept;
  for (auto& entry : keyed) {
    const std::u16string& key = entry.second;
    const bool covered =
        std::any_of(keptKeys.begin(), keptKeys.end(),
                    [&](const std::u16string* outer) { return Covers(*outer, key); });
    if (covered) continue;
    keptKeys.push_back(&key);
    kept.push_back(std::move(entry.first));
  }
  return kept;
}

ResourceDiskUsage MeasureDiskUsage(const std::vector<fs::path>& folders) {
  ResourceDiskUsage usage;
  for (const fs::path& folder : PrepareDiskFolders(folders))
    MeasureOne(folder, usage);
  return usage;
}

std::optional<ResourceDiskUsage> RunResourceDiskScan(ResourceDiskScan scan,
                                                     std::uint64_t /*generation*/) {
  const std::vector<fs::path> folders = std::move(scan.folders);
  return MeasureDiskUsage(folders);
}

}  // namespace crl::platform
