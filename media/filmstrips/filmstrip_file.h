#pragma once

#include <cstdint>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/colors/color.h"
#include "project/clips/media_item.h"

namespace rhv::media {

inline constexpr std::int32_t kFilmstripTileHeight = 80;
inline constexpr std::int32_t kFilmstripMaxTiles = 128;
inline constexpr std::size_t kFilmstripHeaderBytes = 592;

// A filmstrip's geometry: `count` tiles of width × height, tile i standing for i × interval
// ticks, pictures turned by `rotation` and shaped with the reduced pixel aspect. `colors` holds
// the accent colour of each readable tile (empty when planned).
struct FilmstripInfo {
  std::int32_t count = 0;  // 0: the item has no filmstrip
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int64_t interval = 0;
  std::int32_t rotation = 0;  // 0, 90, 180 or 270
  std::int64_t pixelAspectNum = 1;
  std::int64_t pixelAspectDen = 1;
  std::vector<crl::Color> colors;

  // The stored geometry still fits the item's current orientation and pixel aspect.
  bool MatchesMedia(const rhv::project::MediaItem& item) const;
};

// One tile: BGRA rows top to bottom, stride width × 4.
struct FilmstripTile {
  std::int32_t index = 0;
  std::int64_t time = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> pixels;
};

using FilmstripTileCallback = std::function<void(const FilmstripTile&)>;

// The geometry of a new filmstrip: at most one tile per whole second and at most 128; a still
// image gets exactly one. `count` 0 when the item has no size or (unless still) no duration.
FilmstripInfo PlanFilmstrip(const rhv::project::MediaItem& item, std::int32_t requested);
// The quarter turn that makes the item's pictures upright: 0, 90, 180 or 270.
std::int32_t FilmstripRotation(const rhv::project::MediaItem& item);
// The item's pixel aspect (the interpretation's when set), reduced, with a positive denominator.
std::pair<std::int64_t, std::int64_t> ReducedPixelAspect(const rhv::project::MediaItem& item);
// The item's cache file in `folder`, named by the file's identity and the tiles' shape.
std::u16string FilmstripCachePath(std::u16string_view folder, const rhv::project::MediaItem& item);

// The header of a cache file; nothing for a missing, short or invalid file. `available` (may be
// null) receives how many tiles, from tile 0, can be read.
std::optional<FilmstripInfo> ReadFilmstripHeader(const std::u16string& path,
                                                 std::int32_t* available = nullptr);
// One readable tile of a cache file.
std::optional<FilmstripTile> ReadFilmstripTile(const std::u16string& path, std::int32_t index);

// 0x00RRGGBB of a colour, each channel clamped to 0..1 and rounded.
std::uint32_t PackAccentColor(const crl::Color& color);

// Writes a cache file the way every builder must: the header first, then each tile at its slot
// with the header rewritten and flushed after it, so an interrupted build leaves a valid, partly
// filled file. Tiles done advance only over a contiguous run from tile 0.
class FilmstripFileWriter {
 public:
  // Creates (or truncates) the file, creating its folder when needed, and writes the header.
  // False when the file cannot be created; `headerFailed` (may be null) tells a header write
  // that failed after creation.
  bool Create(const std::u16string& path, const FilmstripInfo& plan,
              const rhv::project::MediaItem& item, bool* headerFailed = nullptr);
  // Writes the tile's bytes and colour and rewrites the header; false when the file failed.
  bool WriteTile(std::int32_t index, const std::uint8_t* pixels, std::uint32_t packedColor);
  // Each step on its own, for builders whose messages tell them apart.
  bool WriteTileBytes(std::int32_t index, const std::uint8_t* pixels);
  bool CommitTile(std::int32_t index, std::uint32_t packedColor);
  std::int32_t TilesDone() const { return tilesDone_; }

 private:
  bool WriteHeader();

  std::fstream file_;
  FilmstripInfo plan_;
  std::uint64_t identityHigh_ = 0;
  std::uint64_t identityLow_ = 0;
  std::uint64_t fileSize_ = 0;
  std::int32_t tilesDone_ = 0;
  std::uint32_t colors_[kFilmstripMaxTiles] = {};
};

}  // namespace rhv::media
