// Copying to the clipboard, and the plain-text reader of text boxes.

#include <filesystem>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

#include "platform/clipboard/clipboard.h"
#include "platform/clipboard/clipboard_formats.h"
#include "platform/clipboard/uri_list.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

ClipboardBytes BytesOf(std::string_view text) {
  return ClipboardBytes(text.begin(), text.end());
}

// The UTF-8 absolute form of each path; an empty path names no file and is left out. None when
// the current folder is needed and cannot be found.
std::optional<std::vector<std::string>> AbsolutePaths(std::span<const std::u16string> paths) {
  std::vector<std::string> absolute;
  absolute.reserve(paths.size());
  for (const std::u16string& path : paths) {
    if (path.empty()) continue;
    std::string utf8 = NarrowText(path);
    if (utf8.front() != '/') {
      std::error_code error;
      utf8 = std::filesystem::absolute(std::filesystem::path(utf8), error).string();
      if (error) return std::nullopt;
    }
    absolute.push_back(std::move(utf8));
  }
  return absolute;
}

}  // namespace

std::uint32_t ClipboardSequenceNumber() {
  return CurrentClipboardBackend()->SequenceNumber();
}

std::optional<std::u16string> ReadClipboardText() {
  std::unique_ptr<ClipboardReadSession> session = CurrentClipboardBackend()->OpenForReading();
  if (!session || !session->HasFormat(kUtf8TextFormat)) return std::nullopt;
  const ClipboardBytes bytes =
      session->ReadFormat(kUtf8TextFormat, std::numeric_limits<std::size_t>::max());
  std::u16string text =
      WidenText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  text.resize(std::min(text.size(), text.find(u'\0')));
  return text;
}

bool CopyFilesToClipboard(std::span<const std::u16string> paths, std::u16string_view text) {
  const std::optional<std::vector<std::string>> absolute = AbsolutePaths(paths);
  if (!absolute || absolute->empty()) return false;
  ClipboardFormats formats;
  formats.emplace(kUriListFormat, BytesOf(UriListFromPaths(*absolute)));
  formats.emplace(kGnomeCopiedFilesFormat, BytesOf(GnomeCopiedFilesFromPaths(*absolute)));
  formats.emplace(kUtf8TextFormat, BytesOf(NarrowText(text)));
  return CurrentClipboardBackend()->Publish(std::move(formats));
}

bool CopyTextToClipboard(std::u16string_view text) {
  ClipboardFormats formats;
  formats.emplace(kUtf8TextFormat, BytesOf(NarrowText(text)));
  return CurrentClipboardBackend()->Publish(std::move(formats));
}

}  // namespace crl::platform
