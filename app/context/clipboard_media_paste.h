#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clipboard/clipboard.h"

namespace rhv::app {

// What a pasted text holds as media.
enum class ClipboardTextKind { None, Svg, Lottie };

// SVG when the text, past leading blanks, starts with "<svg", or starts with "<?xml" and holds
// "<svg" somewhere; else Lottie when it is JSON with a "layers" array and numeric "fr", "ip" and
// "op"; SVG wins.
ClipboardTextKind ClassifyClipboardText(std::u16string_view text);

// Whether data saved from the clipboard may carry the extension (lower case, with its dot).
bool IsClipboardMediaExtension(std::u16string_view extension);

// One paste from the system clipboard, shared by the context and its worker.
struct ClipboardPasteJob {
  std::atomic<bool> cancelled{false};
  std::atomic<bool> finished{false};
  std::uint64_t projectGeneration = 0;
  std::uint32_t clipboardSequence = 0;
  std::uint64_t sequenceId = 0;
  std::uint64_t binId = 0;
  std::uint64_t videoTrackId = 0;
  std::uint64_t audioTrackId = 0;
  std::int64_t time = 0;
  std::int32_t editMode = 0;
  // Written by the worker before `finished`, read by the UI thread after it.
  std::vector<std::u16string> files;
  std::u16string message;
};

using ClipboardReader = std::function<crl::platform::ClipboardMedia()>;

// The worker's whole run: reads the clipboard, writes media data into a fresh folder for the
// paste (beside a saved project, else under the Videos folder) and leaves the files or a
// message in the job; a failed or cancelled paste removes its folder. Sets `finished` last.
void RunClipboardPaste(ClipboardPasteJob& job, const std::u16string& projectPath,
                       const ClipboardReader& read, const std::filesystem::path& videosFolder);

}  // namespace rhv::app
