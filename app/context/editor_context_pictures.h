#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "project/model/project.h"
#include "project/titles/title_animation.h"
#include "ui/views/scopes/scope_measurement.h"

namespace rhv::media {
struct VideoFrame;
}

// The pictures the monitors draw. Workers elsewhere decode and render; the editor context keeps
// the latest picture or failure per slot, for what the viewer still shows.
namespace rhv::app {

using ViewerFrame = std::shared_ptr<const media::VideoFrame>;

struct ProgramPictureSlot {
  ViewerFrame picture;
  std::int64_t time = project::kUnsetTick;
  // First byte 1 once a picture came, then the renderer's three flags of that frame.
  std::array<std::uint8_t, 4> flags{};
  std::u16string errorText;
  std::int64_t errorTime = project::kUnsetTick;
  // The picture no longer matches the playhead while a new one is on its way.
  bool stale = false;
  // The frame last asked of the renderer; asking for it again keeps what is shown.
  std::uint64_t requestKey = 0;
  // One clip shown alone, with its pictures from the program and the source decoder, drawn
  // over the program picture.
  bool isolationActive = false;
  std::uint64_t isolatedClipId = 0;
  std::uint64_t isolationAnchorClipId = 0;
  ViewerFrame isolationA;
  ViewerFrame isolationB;
};

struct SourcePictureSlot {
  ViewerFrame picture;
  std::int64_t time = project::kUnsetTick;
  std::u16string errorText;
};

// One pinned sequence's own small view.
struct PinnedSequenceView {
  std::uint64_t sequenceId = 0;
  std::int64_t time = project::kUnsetTick;
  std::uint64_t request = 0;
  ViewerFrame picture;
  std::u16string errorText;
};

// The colour panel's scopes of the program picture. State 0 none, 3 and 4 failures, other
// values the measuring job's own.
struct PictureMeasurementState {
  bool active = false;
  std::int32_t mode = 0;
  // Null reads as the all-zero record.
  std::shared_ptr<const crl::ui::ScopeMeasurement> data;
  std::int32_t state = 0;
  std::u16string message;
  std::uint64_t revision = 0;
  std::pair<std::uint64_t, std::uint64_t> subject{};
  // The sequence time being (or last) measured.
  std::int64_t target = 0;
  // A measurement was asked for and its result has not come; the program monitor's frame
  // counts as still in flux until it does.
  bool pending = false;

  const crl::ui::ScopeMeasurement& Data() const {
    static const crl::ui::ScopeMeasurement zero{};
    return data ? *data : zero;
  }
};

}  // namespace rhv::app

namespace rhv::app {

// What the application renders for the graphics and backdrops galleries besides their
// thumbnails (kept in the gallery's GalleryPreviews): whether a panel wants them, the entry
// being rendered, and the hovered entry.
struct GalleryWants {
  bool wanted = false;
  std::int32_t inFlightIndex = -1;
  ViewerFrame inFlightPicture;
  std::int32_t hoverIndex = -1;
  std::uint64_t hoverKey = 0;
  bool hoverFlag = false;
};

// The catalogue entry under the pointer: kind 1 an effect type, 2 a built-in look, 0 none.
struct CatalogueHoverEntry {
  std::int32_t kind = 0;
  std::int32_t index = -1;

  friend bool operator==(const CatalogueHoverEntry&, const CatalogueHoverEntry&) = default;
};

}  // namespace rhv::app
