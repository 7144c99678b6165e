#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rhv::gfx {

// The key of the title rasteriser's font resolution cache: a requested family, and the media
// item that may supply it (0 for none). Family names compare exactly, letter case included.
struct FontResolutionKey {
  std::u16string family;
  std::uint64_t fontMediaId = 0;

  friend bool operator==(const FontResolutionKey&, const FontResolutionKey&) = default;
};

// FNV-1a over the family's code units (low byte first) mixed with FNV-1a over the id's bytes.
// The cache picks buckets with it masked by the bucket count, so the value must stay as it is.
struct FontResolutionKeyHash {
  std::uint64_t operator()(const FontResolutionKey& key) const;
};

// One laid-out line of a title: its text range, its rectangle and its baseline, in the layout's
// coordinates.
struct TitleLineBox {
  std::uint32_t textStart = 0;
  std::uint32_t textEnd = 0;  // exclusive, before the newline
  float left = 0.0f;
  float top = 0.0f;
  float right = 0.0f;
  float bottom = 0.0f;
  float baseline = 0.0f;
};

// What a title layout knows about where its lines went. The layout step fills `box` and
// `lines`, then calls UpdateBounds once.
struct TitleTextLayout {
  std::array<float, 4> bounds{};  // left, top, right, bottom covered by the lines
  std::array<float, 4> box{};     // the layout box
  std::vector<TitleLineBox> lines;
  std::int32_t lastFittingLine = -1;
  bool overflows = false;

  // The union of the lines, the last line from the top whose bottom stays within the box
  // (the scan stops at the first that does not) and whether the lines leave the box, each
  // with a tolerance of 0.01.
  void UpdateBounds();
};

// Times one rendering phase into a running total of whole microseconds.
class PhaseStopwatch {
 public:
  explicit PhaseStopwatch(std::int64_t* counter);
  ~PhaseStopwatch();
  PhaseStopwatch(const PhaseStopwatch&) = delete;
  PhaseStopwatch& operator=(const PhaseStopwatch&) = delete;

  // Adds the time since the start, truncated to whole microseconds; once only.
  void Stop();
  // The same with the clock's reading given, in nanoseconds.
  void StopAt(std::int64_t nowNanoseconds);
  std::int64_t StartNanoseconds() const { return start_; }
  bool Running() const { return running_; }

  static std::int64_t NowNanoseconds();

 private:
  std::int64_t* counter_;
  std::int64_t start_;
  bool running_ = true;
};

}  // namespace rhv::gfx
