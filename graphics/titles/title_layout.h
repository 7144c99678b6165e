#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "graphics/titles/title_records.h"

typedef struct _PangoLayout PangoLayout;

namespace rhv::gfx {

// One laid-out line: Pango breaks, shapes and falls back; where the line goes is ours.
struct TitleLayoutLine {
  std::uint32_t byteStart = 0;  // of the Pango line in the UTF-8 text
  std::uint32_t begin = 0;      // UTF-16 range without the line break
  std::uint32_t end = 0;
  std::uint32_t length = 0;  // UTF-16 units including the line break
  float x = 0.0f;            // where the line's start lands, from the layout's left edge
  float top = 0.0f;          // from the layout's top edge
  float baseline = 0.0f;
};

// The layout of one request: its lines placed with the title's own pitch (line height x size,
// baseline at 0.8 x size whatever the font says) and aligned within the layout width, and the
// text metrics of the whole.
struct TitleLayoutResult {
  PangoLayout* layout = nullptr;  // owned
  std::vector<TitleLayoutLine> lines;
  float layoutWidth = 0.0f;
  float layoutHeight = 0.0f;
  float resolvedBoxWidth = 0.0f;
  float metricsTop = 0.0f;
  float metricsHeight = 0.0f;
  float lineHeight = 0.0f;      // the pitch
  float tracking = 0.0f;        // after every cluster; 0 when ignored
  std::vector<std::uint32_t> byteOffsets;  // UTF-16 unit to UTF-8 byte, plus the total

  TitleLayoutResult() = default;
  TitleLayoutResult(const TitleLayoutResult&) = delete;
  TitleLayoutResult& operator=(const TitleLayoutResult&) = delete;
  ~TitleLayoutResult();

  // The union of the line rectangles the range covers, at the layout's origin; nothing for an
  // empty range or one that covers nothing visible.
  // What a logical range ending at that byte lacks of a title's spacing after its clusters.
  float TrackingAfter(std::uint32_t endByte, std::uint32_t lineEndByte) const;

  std::optional<std::array<float, 4>> HitTest(float originX, float originY, std::uint32_t begin,
                                              std::uint32_t length) const;
};

// Lays titles out for one rasteriser, with Pango font maps of its own (one per font collection,
// the registered one rebuilt when the registered fonts change) and a single-entry cache of the
// last layout. One thread at a time.
class TitleLayouter {
 public:
  TitleLayouter();
  ~TitleLayouter();
  TitleLayouter(const TitleLayouter&) = delete;
  TitleLayouter& operator=(const TitleLayouter&) = delete;

  // The cached layout when every field that decides it is unchanged, else a new one; null when
  // Pango could not lay the text out.
  const TitleLayoutResult* Layout(const TitleRenderRequest& request);
  void Clear();

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// The layout's origin: the box corner moved in by the left and top paddings.
std::array<float, 2> TitleLayoutOrigin(const TitleRenderRequest& request);
// The box height: as given, or the padded text.
float ResolvedTitleBoxHeight(const TitleRenderRequest& request, const TitleLayoutResult& layout);
// Line boxes, range boxes, text bounds, the last fitting line and overflow, without the GPU.
TitleLayoutInfo MeasureTitleLayout(const TitleRenderRequest& request,
                                   const TitleLayoutResult& layout,
                                   const std::vector<TitleTextRange>& ranges);

}  // namespace rhv::gfx
