#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clipboard/clipboard_backend.h"

namespace crl::platform {

// Contents that another program copied, held in memory until the caller saves them as a file.
struct ClipboardMediaFile {
  // A safe base name (see SafeClipboardFileName): for a virtual file, the name its source gives
  // reduced so that it cannot reach outside the folder it is saved to; otherwise a fixed name
  // such as "Clipboard.png".
  std::u16string fileName;
  // Empty when unknown, as for virtual files.
  std::string mimeType;
  ClipboardBytes bytes;

  bool operator==(const ClipboardMediaFile&) const = default;
};

// What a paste found. At most one of files, media and text is filled, and none of them when
// error is set. All three empty with an empty error: the clipboard held nothing usable, which
// the caller words itself.
struct ClipboardMedia {
  // The clipboard sequence number read when the paste began.
  std::uint32_t sequenceNumber = 0;
  // Local paths from a file list.
  std::vector<std::u16string> files;
  std::vector<ClipboardMediaFile> media;
  std::u16string text;
  // A complete sentence for the user; empty when the read succeeded.
  std::u16string error;
};

// The paste reader. May run on any thread; never blocks on another program for long.
ClipboardMedia ReadClipboardMedia();

// Changes with every change of the clipboard's contents.
std::uint32_t ClipboardSequenceNumber();

// The clipboard's plain text up to its first NUL; none when the clipboard is busy or holds no
// text. An empty text on the clipboard gives a present, empty result.
std::optional<std::u16string> ReadClipboardText();

// Puts the paths on the clipboard as a file list to be copied (not moved), with `text` as its
// plain-text form. False, and the clipboard left as it was, when there is no path (empty
// paths name no file and are left out); false when the list could not be handed over. Relative
// paths are taken from the current folder.
bool CopyFilesToClipboard(std::span<const std::u16string> paths, std::u16string_view text);

bool CopyTextToClipboard(std::u16string_view text);

namespace clipboard_detail {

// The limits of one paste. Tests shrink them to reach them with small data.
struct PasteLimits {
  std::size_t maxListedFiles = 32;
  std::size_t maxVirtualFiles = 32;
  // All virtual files of one paste together.
  std::size_t virtualFileBudget = 536870912;
  // One media payload or one bitmap.
  std::size_t maxMediaBytes = 536870912;
  // Of the text's UTF-16 form.
  std::size_t maxTextBytes = 16777216;
  std::size_t streamChunkBytes = 65536;
};

ClipboardMedia ReadClipboardMedia(ClipboardBackend& backend, const PasteLimits& limits);

// Reads the announced virtual files into `record`: media on success, error (and no media)
// otherwise. Runs after the read session is closed.
void ReadVirtualClipboardFiles(ClipboardBackend& backend, const PasteLimits& limits,
                               ClipboardMedia& record);

}  // namespace clipboard_detail

}  // namespace crl::platform
