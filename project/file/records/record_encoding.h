#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/json.h"
#include "project/bins/bin.h"
#include "project/model/project.h"
#include "project/records/caption_style.h"
#include "project/records/marker.h"
#include "project/records/transition.h"

namespace rhv::project {

// The smaller records of the project file: bins with their freeform arrangement, sequence
// markers, caption styles and the transitions of a track. Each reader replaces its output whole
// or fails with one sentence and leaves it (and the project's id counter) as it was.

crl::platform::Json WriteIdArray(const std::vector<std::uint64_t>& ids);
// One id list of a bin: an array of non-zero ids, kept in order with any repeats.
bool ReadBinReferences(const crl::platform::Json& value, std::vector<std::uint64_t>* out,
                       std::string* message = nullptr);
crl::platform::Json WriteFreeformItem(const FreeformItem& item);
bool ReadFreeformItem(const crl::platform::Json& value, FreeformItem* out,
                      std::string* message = nullptr);
crl::platform::Json WriteBin(const Bin& bin);
bool ReadBin(const crl::platform::Json& value, Bin* out, Project* project,
             std::string* message = nullptr);

// A marker without an id reads with id 0; the sequence reader gives it a fresh one.
crl::platform::Json WriteMarker(const Marker& marker);
bool ReadMarker(const crl::platform::Json& value, Marker* out, std::string* message = nullptr);

// A caption style read from a file is never built in; its look may not scroll (a marquee look
// becomes a still one) and its run length is kept within 2..8.
crl::platform::Json WriteCaptionStyle(const CaptionStyle& style);
bool ReadCaptionStyle(const crl::platform::Json& value, CaptionStyle* out, Project* project,
                      std::string* message = nullptr);

// A transition of a track. The reader gives it its type's default parameters (a package's own
// for a Smart Transition of a built-in package) and applies the values the file names.
crl::platform::Json WriteTransition(const Transition& transition);
bool ReadTransition(const crl::platform::Json& value, Transition* out, Project* project,
                    std::string* message = nullptr);
// The text a transition type is stored and registered by ("crossDissolve" outside the table).
std::string_view TransitionTypeId(std::int32_t type);
// "centered", "startAtCut", "endAtCut"; "centered" for any other value.
std::string_view TransitionAlignmentKey(TransitionAlignment alignment);

}  // namespace rhv::project
