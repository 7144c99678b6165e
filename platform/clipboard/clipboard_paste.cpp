// The paste reader: one pass over the clipboard's formats in a fixed order of preference, with
// every refusal worded for the user.

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "platform/clipboard/bitmap_file.h"
#include "platform/clipboard/clipboard.h"
#include "platform/clipboard/clipboard_file_name.h"
#include "platform/clipboard/clipboard_formats.h"
#include "platform/clipboard/uri_list.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace clipboard_detail {
namespace {

constexpr std::u16string_view kBusy = u"The clipboard is busy. Try Paste again.";
constexpr std::u16string_view kTooManyFiles = u"Paste up to 32 files at a time.";
constexpr std::u16string_view kMediaEmptyOrTooLarge =
    u"Clipboard media is empty or exceeds the 512 MB paste limit.";
constexpr std::u16string_view kBadImage = u"The clipboard image is invalid or too large to paste.";
constexpr std::u16string_view kChanged = u"The clipboard changed during Paste. Try again.";

constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

std::string_view AsText(const ClipboardBytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The file list's local paths: text/uri-list first, GNOME's own list when that names no local
// file. None when neither names one: a list of web addresses is not a file list, and the formats
// after it still get their turn.
std::optional<std::vector<std::string>> ReadFileList(ClipboardReadSession& session) {
  std::vector<std::string> paths =
      LocalPathsFromUriList(AsText(session.ReadFormat(kUriListFormat, kNoLimit)));
  if (paths.empty()) {
    paths = LocalPathsFromGnomeCopiedFiles(
        AsText(session.ReadFormat(kGnomeCopiedFilesFormat, kNoLimit)));
  }
  if (paths.empty()) return std::nullopt;
  return paths;
}

void ReadMediaPayload(ClipboardReadSession& session, const PasteLimits& limits,
                      ClipboardMedia& record) {
  for (const ClipboardMediaFormat& format : kClipboardMediaFormats) {
    if (!session.HasFormat(format.formatName)) continue;
    ClipboardBytes bytes = session.ReadFormat(format.formatName, limits.maxMediaBytes);
    if (bytes.empty()) {
      record.error = kMediaEmptyOrTooLarge;
    } else {
      record.media.push_back(
          {std::u16string(format.fileName), std::string(format.mimeType), std::move(bytes)});
    }
    return;
  }
}

void ReadBitmap(ClipboardReadSession& session, const PasteLimits& limits, ClipboardMedia& record) {
  if (!session.HasFormat(kBitmapFormat)) return;
  ClipboardBytes file = CheckedBmpFile(session.ReadFormat(kBitmapFormat, limits.maxMediaBytes));
  if (file.empty()) {
    record.error = kBadImage;
  } else {
    record.media.push_back(
        {std::u16string(kBitmapFileName), std::string(kBitmapMimeType), std::move(file)});
  }
}

void ReadText(ClipboardReadSession& session, const PasteLimits& limits, ClipboardMedia& record) {
  // A UTF-8 character takes at most three bytes per UTF-16 unit, so this read cannot refuse a
  // text whose UTF-16 form is within the limit.
  const std::size_t utf8Limit = limits.maxTextBytes / 2 * 3;
  std::u16string text = WidenText(AsText(session.ReadFormat(kUtf8TextFormat, utf8Limit)));
  if (text.size() > limits.maxTextBytes / 2) return;
  text.resize(std::min(text.size(), text.find(u'\0')));
  record.text = std::move(text);
}

}  // namespace

ClipboardMedia ReadClipboardMedia(ClipboardBackend& backend, const PasteLimits& limits) {
  ClipboardMedia record;
  record.sequenceNumber = backend.SequenceNumber();

  std::unique_ptr<ClipboardReadSession> session = backend.OpenForReading();
  if (!session) {
    record.error = kBusy;
    return record;
  }
  const bool virtualFiles = session->HasVirtualFiles();

  if (auto paths = ReadFileList(*session)) {
    if (paths->size() > limits.maxListedFiles) {
      record.error = kTooManyFiles;
    } else {
      for (const std::string& path : *paths)
        record.files.push_back(WidenText(path));
    }
  } else if (!virtualFiles) {
    // Virtual files outrank every format below: a source that offers them usually offers a
    // preview or a link as well, and reading both would import the same thing twice.
    ReadMediaPayload(*session, limits, record);
    if (record.media.empty() && record.error.empty()) ReadBitmap(*session, limits, record);
    if (record.media.empty() && record.error.empty()) ReadText(*session, limits, record);
  }
  session.reset();

  if (virtualFiles && record.files.empty() && record.error.empty()) {
    ReadVirtualClipboardFiles(backend, limits, record);
  }

  if (backend.SequenceNumber() != record.sequenceNumber) {
    record.files.clear();
    record.media.clear();
    record.text.clear();
    record.error = kChanged;
  }
  return record;
}

}  // namespace clipboard_detail

ClipboardMedia ReadClipboardMedia() {
  return clipboard_detail::ReadClipboardMedia(*CurrentClipboardBackend(),
                                              clipboard_detail::PasteLimits{});
}

}  // namespace crl::platform
