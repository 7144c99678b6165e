#pragma once

// The working state of the SVG rasteriser, shared by the files that build edges, expand strokes,
// walk scanlines and paint.

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/svg/svg_picture.h"
#include "graphics/svg/svg_rasterizer.h"

namespace rhv::media {

// Coordinates beyond this many pixels are clamped before they become fixed point, so that no
// sum of them can leave 32 bits.
inline constexpr float kSvgMaxEdgeCoordinate = 1048576.0f;
// Outlines past this many edges in one fill or stroke pass lose the rest (about 40 MiB).
inline constexpr std::size_t kSvgMaxEdgesPerPass = std::size_t{1} << 21;
inline constexpr std::size_t kSvgMaxPathPoints = std::size_t{1} << 21;
inline constexpr int kSvgMaxCapDivisions = 64;
// A dash pattern shorter than this in target pixels is stroked solid.
inline constexpr float kSvgMinDashPattern = 0.1f;
inline constexpr int kSvgSubsamples = 5;
inline constexpr int kSvgFixShift = 10;
inline constexpr std::int32_t kSvgFix = 1 << kSvgFixShift;

enum : std::uint8_t {
  kSvgPointCorner = 1,
  kSvgPointBevel = 2,
  kSvgPointLeft = 4,
};

struct SvgRasterEdge {
  float x0 = 0.0f;
  float y0 = 0.0f;
  float x1 = 0.0f;
  float y1 = 0.0f;
  std::int32_t direction = 0;
};

struct SvgRasterPoint {
  float x = 0.0f;
  float y = 0.0f;
  float dx = 0.0f;
  float dy = 0.0f;
  float length = 0.0f;
  float dmx = 0.0f;
  float dmy = 0.0f;
  std::uint8_t flags = 0;
};

struct SvgActiveEdge {
  std::int32_t x = 0;   // 22.10 fixed point
  std::int32_t dx = 0;  // per sub-scanline
  float endY = 0.0f;
  std::int32_t direction = 0;
  std::int32_t next = -1;
};

struct SvgPaintTable {
  std::int8_t type = kSvgPaintNone;
  SvgTransform transform;
  std::array<std::uint32_t, 256> colors{};
};

struct SvgRasterizer {
  float tessellationTolerance = 0.25f;
  float distanceTolerance = 0.01f;
  std::vector<SvgRasterEdge> edges;
  std::vector<SvgRasterPoint> points;
  std::vector<SvgRasterPoint> secondPoints;
  // Active edges live in a pool reset for every pass; freed ones are chained for reuse.
  std::vector<SvgActiveEdge> activePool;
  std::int32_t freeList = -1;
  std::vector<std::uint8_t> coverage;
  std::uint8_t* target = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;
  std::int32_t firstRow = 0;

  // Edges and points (svg_raster_edges.cpp).
  void AddPathPoint(float x, float y, std::uint8_t flags);
  void AppendPathPoint(const SvgRasterPoint& point);
  void AddEdge(float x0, float y0, float x1, float y1);
  void FlattenCubic(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                    int depth, std::uint8_t flags);
  void FlattenFill(const SvgShape& shape, float scale);
  bool EdgesFull() const { return edges.size() >= kSvgMaxEdgesPerPass; }

  // Strokes (svg_raster_stroke.cpp).
  void FlattenStroke(const SvgShape& shape, float scale);

  // Scanlines (svg_raster_scanlines.cpp).
  void FillSortedEdges(float tx, float ty, float scale, const SvgPaintTable& paint,
                       std::uint8_t fillRule);
};

// Paint tables and pixels (svg_raster_paint.cpp).
void BuildSvgPaintTable(const SvgPaint& paint, float opacity, SvgPaintTable& table);
void PaintSvgRun(std::uint8_t* dst, std::int32_t count, const std::uint8_t* cover, std::int32_t x,
                 std::int32_t pictureRow, float tx, float ty, float scale,
                 const SvgPaintTable& paint);
void FinishSvgRows(std::uint8_t* target, std::int32_t width, std::int32_t rows,
                   std::int32_t stride);
void FinishSvgRowsAsPremultipliedBgra(std::uint8_t* target, std::int32_t width,
                                      std::int32_t rows, std::int32_t stride);

}  // namespace rhv::media
