#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/gpu/display_list.h"

namespace crl::ui {
class TextEngine;
}

namespace crl::ui::render {

// One rectangle of a sprite in the atlas: its place (0..1) and where it sits in the sprite, in
// DIPs from the sprite's left edge. A sprite is one piece unless it is wider than the atlas.
struct AtlasPiece {
  float left = 0, top = 0, right = 0, bottom = 0;
  float x = 0, width = 0;
};

struct AtlasSprite {
  bool valid = false;
  std::vector<AtlasPiece> pieces;
  float width = 0, height = 0;        // DIPs
  float offsetX = 0, offsetY = 0;     // DIPs from the layout origin to the sprite's corner
  float advance = 0, lineHeight = 0;  // DIPs; 0 for icons
};

// Whole text runs and icons rasterised once into 8-bit coverage and packed on shelves into one
// 2048 x 2048 atlas per window. A style change clears it at the next frame. When it fills up,
// the next frame keeps only what the last frame drew (packed again) instead of starting empty,
// so a frame with more text than fits does not wipe and refill the atlas every frame; text wider
// than the atlas is split into pieces instead of being dropped.
class TextAtlas {
 public:
  static constexpr int32_t kSize = 2048;

  TextAtlas();
  ~TextAtlas();
  TextAtlas(const TextAtlas&) = delete;
  TextAtlas& operator=(const TextAtlas&) = delete;

  void BeginFrame();
  // Clears everything (a DPI change).
  void Reset();
  // The top-left pixel of a free w x h place; false (and the atlas marked full) when none is
  // left, false for sizes that can never fit.
  bool Allocate(int32_t width, int32_t height, int32_t& x, int32_t& y);

  AtlasSprite TextSprite(const DisplayList& list, const TextRun& run, float scale);
  AtlasSprite IconSprite(std::string_view markup, float size, float scale);
  // A shape's coverage (rows of `width` bytes, made by `fill` only on a miss), kept under `key`
  // like a text run, so a shape drawn every frame is rasterised once.
  AtlasSprite CoverageSprite(std::u16string_view key, int32_t width, int32_t height, float scale,
                             const std::function<void(std::vector<uint8_t>&)>& fill);

  uint64_t Generation() const { return generation_; }
  const std::vector<uint8_t>& Pixels() const { return pixels_; }
  uint64_t Hits() const { return hits_; }
  uint64_t Misses() const { return misses_; }
  uint64_t FullResets() const { return fullResets_; }
  bool Full() const { return full_; }
  size_t SpriteCount() const { return sprites_.size(); }

 private:
  struct Key {
    std::u16string text;
    float size = 0;
    uint16_t role = 0, flags = 0;
    uint64_t style = 0;
    friend bool operator==(const Key& a, const Key& b) {
      return a.size == b.size && a.role == b.role && a.flags == b.flags && a.style == b.style &&
             a.text == b.text;
    }
  };
  struct KeyHash {
    size_t operator()(const Key& k) const;
  };
  struct Entry {
    AtlasSprite sprite;
    uint64_t lastFrame = 0;
  };
  // Places a coverage image (rows of `width` bytes), splitting it into pieces of at most the
  // atlas width; false when it does not fit.
  bool Place(const std::vector<uint8_t>& coverage, int32_t width, int32_t height, float scale,
             AtlasSprite& sprite);
  void Clear();
  void KeepLastFrame();
  const AtlasSprite* Lookup(const Key& key);

  std::vector<uint8_t> pixels_;
  std::unordered_map<Key, Entry, KeyHash> sprites_;
  int32_t cursorX_ = 1, shelfY_ = 1, shelfHeight_ = 0;
  uint64_t generation_ = 1;
  uint64_t hits_ = 0, misses_ = 0, fullResets_ = 0;
  uint64_t styleSeen_ = 0;
  uint64_t frame_ = 1;
  bool full_ = false;
  std::unique_ptr<TextEngine> text_;
};

}  // namespace crl::ui::render
