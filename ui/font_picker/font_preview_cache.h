#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/threads/worker_pool.h"

namespace crl::platform {

// A font sample: premultiplied pixels (0xAARRGGBB words, B, G, R, A in memory), rows top down.
struct FontPreviewBitmap {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint32_t> pixels;
};

// The family's name drawn in the family itself, `size` pixels high, in `colour` (0xAARRGGBB);
// nothing when the family is empty, smaller than 4 pixels, not a family this machine lists, or
// draws nothing. At most 2048 pixels wide. Any thread.
std::optional<FontPreviewBitmap> RasterizeFontPreview(const std::u16string& family, float size,
                                                      uint32_t colour);

}  // namespace crl::platform

namespace crl::ui {

class Renderer;

// Samples of font families in their own faces, drawn by two worker threads and turned into
// renderer images on the UI thread. Until a sample exists the caller paints a placeholder and
// asks again later. UI thread, except the rasteriser.
class FontPreviewCache {
 public:
  using Rasterizer = std::function<std::optional<platform::FontPreviewBitmap>(
      const std::u16string& family, float size, uint32_t colour)>;
  struct Request {
    std::u16string key;
    std::u16string family;
    float size = 0;
    uint32_t colour = 0;
  };
  struct Finished {
    std::u16string key;
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
  };
  static constexpr size_t kCapacity = 512;
  static constexpr int32_t kMaxFailures = 2;

  // An empty rasteriser means platform::RasterizeFontPreview.
  explicit FontPreviewCache(Rasterizer rasterizer = {});
  ~FontPreviewCache();
  FontPreviewCache(const FontPreviewCache&) = delete;
  FontPreviewCache& operator=(const FontPreviewCache&) = delete;

  // The sample's image, or 0 while it is not ready (its job is then queued unless it is queued
  // already or has failed twice).
  uint32_t Sample(const std::u16string& family, float size, uint32_t colour);
  // Turns finished samples into images; true when one became available.
  bool Pump(Renderer& renderer);

  // family U+001F rounded size U+001F colour.
  static std::u16string MakeKey(const std::u16string& family, float size, uint32_t colour);
  size_t CachedCount() const { return samples_.size(); }
  bool IsPending(const std::u16string& key) const { return pending_.count(key) != 0; }
  int32_t Failures(const std::u16string& key) const;

 private:
  struct Entry {
    uint32_t image = 0;
    uint64_t lastUse = 0;
  };
  void Trim(Renderer& renderer);

  std::map<std::u16string, Entry> samples_;
  std::set<std::u16string> pending_;
  std::map<std::u16string, int32_t> failures_;
  uint64_t useCounter_ = 0;
  // Last: destroyed first, so no worker outlives the tables it never touches anyway.
  std::unique_ptr<platform::WorkerPool<Request, Finished>> pool_;
};

}  // namespace crl::ui
