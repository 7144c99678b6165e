#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "project/clips/color_info.h"
#include "project/clips/media_item.h"
#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project {

// The text without the leading and trailing characters that iswspace calls blank.
std::u16string TrimWhitespace(std::u16string_view text);

namespace commands {

struct MediaRelinkEntry {
  std::uint64_t mediaId = 0;
  MediaItem replacement;
};

// Each command is one whole-project step. An empty result means the arguments alone show that
// nothing can be done, and nothing is to be pushed.

// Files the items whose paths the project does not hold yet into the bin (0: the root bin), each
// with a fresh id; refused when the bin is missing or every path is already there.
std::unique_ptr<crl::Command<Project>> AddMedia(std::vector<MediaItem> items, std::uint64_t binId);
// Points the item at another file, keeping what the user set on it, then fits the clips that use
// it to the new file: animated-image cycles follow the new duration and source ranges past the
// end of a shorter file are cut back (never below one tick).
std::unique_ptr<crl::Command<Project>> RelinkMedia(std::uint64_t mediaId, MediaItem replacement);
// The same for several items at once; applied when any was relinked.
std::unique_ptr<crl::Command<Project>> RelinkMediaArea(std::vector<MediaRelinkEntry> entries,
                                                       std::u16string label);
// Stores the name without blanks around it; refused when it is the name already.
std::unique_ptr<crl::Command<Project>> RenameMedia(std::uint64_t mediaId, std::u16string name);
// Replaces the interpretation and colour override of each item that differs; a stream choice of
// 0 or more is given to every audio clip of the item.
std::unique_ptr<crl::Command<Project>> InterpretFootage(std::vector<std::uint64_t> mediaIds,
                                                        MediaInterpretation interpretation,
                                                        ColorInfo colorOverride);
// Analysis results; their callers apply them outside the history.
std::unique_ptr<crl::Command<Project>> SetMediaBeats(std::uint64_t mediaId,
                                                     std::optional<MediaBeats> beats);
std::unique_ptr<crl::Command<Project>> SetMediaSceneColors(
    std::uint64_t mediaId, std::optional<MediaSceneColors> sceneColors);
// Colours 0 to 9; an id named twice or naming no item is refused.
std::unique_ptr<crl::Command<Project>> SetMediaLabelColor(std::vector<std::uint64_t> mediaIds,
                                                          std::int32_t color);
// kNoPosterFrame clears it; other times are kept inside the item. Items without a picture have
// no poster frame.
std::unique_ptr<crl::Command<Project>> SetMediaPosterFrame(std::uint64_t mediaId,
                                                           std::int64_t time);

// Whether two interpretations ask for the same thing. Rates and aspects compare as ratios, but an
// unset one (a zero term) equals only another unset one: setting 25/1 where none was set is a
// change.
bool SameInterpretation(const MediaInterpretation& a, const MediaInterpretation& b);

}  // namespace commands
}  // namespace rhv::project
