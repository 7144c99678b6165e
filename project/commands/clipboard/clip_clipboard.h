#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clipboard/clipboard_backend.h"
#include "project/commands/clips/paste_clips.h"

// Copied clips on the system clipboard, so they paste into another sequence, project or editor
// window. They travel as the project file's own track and clip records: one track record per
// track the clips came from, holding the clips copied from it.
namespace rhv::project::commands {

// The format the clips are offered under.
inline constexpr std::string_view kClipClipboardFormat = "application/x-rhv-clips+json";
// The most a paste reads: far more than any copied selection needs, so a payload put there by
// something else cannot make the editor hold gigabytes.
inline constexpr std::size_t kClipClipboardByteLimit = std::size_t{64} << 20;

// The payload of the clips. None, with the sentence in `error`, when the clipboard has nothing
// to hold or an entry does not say which track it came from.
std::optional<std::string> WriteClipboardPayload(const ClipboardContents& contents,
                                                 std::u16string& error);
// The clips of a payload, each with the kind, row and id of its track, in the order they were
// copied. None, with one sentence in `error`, for a payload that is not one.
std::optional<ClipboardContents> ReadClipboardPayload(std::string_view payload,
                                                      std::u16string& error);

// Puts the copied clips on the clipboard; false, with the sentence in `error`, when they could
// not go there.
bool CopyClipsToClipboard(crl::platform::ClipboardBackend& clipboard,
                          const ClipboardContents& contents, std::u16string& error);
// The clips on the clipboard, ready for PasteClips. None, with the sentence in `error`, when
// the clipboard holds no clips or holds something damaged.
std::optional<ClipboardContents> ReadClipsFromClipboard(crl::platform::ClipboardBackend& clipboard,
                                                        std::u16string& error);

}  // namespace rhv::project::commands
