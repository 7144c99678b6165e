#include "export/encoders/gif_quantizer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace rhv::media {

namespace {

constexpr int kGifCells = 32 * 32 * 32;
constexpr std::uint16_t kGifUnknown = 0xFFFF;
constexpr std::array<std::array<int, 4>, 4> kGifBayer = {{
    {0, 8, 2, 10},
    {12, 4, 14, 6},
    {3, 11, 1, 9},
    {15, 7, 13, 5},
}};

struct GifCell {
  std::uint32_t count = 0;
  std::uint64_t r = 0, g = 0, b = 0;
};

struct GifBox {
  std::size_t first = 0, end = 0;  // positions in the cell list
  std::uint64_t count = 0;
  std::array<int, 3> low{}, high{};  // cell coordinates r, g, b
};

int GifCoordinate(int cell, int axis) {
  switch (axis) {
    case 0:
      return cell >> 10;
    case 1:
      return (cell >> 5) & 31;
    default:
      return cell & 31;
  }
}

void GifMeasure(GifBox& box, const std::vector<int>& cells, const std::vector<GifCell>& histogram) {
  box.count = 0;
  box.low = {31, 31, 31};
  box.high = {0, 0, 0};
  for (std::size_t i = box.first; i < box.end; ++i) {
    box.count += histogram[static_cast<std::size_t>(cells[i])].count;
    for (int axis = 0; axis < 3; ++axis) {
      const int c = GifCoordinate(cells[i], axis);
      box.low[axis] = std::min(box.low[axis], c);
      box.high[axis] = std::max(box.high[axis], c);
    }
  }
}

int GifRange(const GifBox& box, int axis) {
  return box.high[axis] - box.low[axis];
}

std::vector<GifBox> GifMedianCut(std::vector<int>& cells, const std::vector<GifCell>& histogram,
                                 std::size_t paletteSize) {
  std::vector<GifBox> boxes(1);
  boxes[0].end = cells.size();
  GifMeasure(boxes[0], cells, histogram);
  while (boxes.size() < paletteSize) {
    std::size_t chosen = boxes.size();
    std::uint64_t bestScore = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      const GifBox& box = boxes[i];
      if (box.end - box.first < 2) continue;
      const int range = std::max({GifRange(box, 0), GifRange(box, 1), GifRange(box, 2)});
      const std::uint64_t score = static_cast<std::uint64_t>(range + 1) * box.count;
      if (chosen == boxes.size() || score > bestScore) {
        chosen = i;
        bestScore = score;
      }
    }
    if (chosen == boxes.size()) break;
    GifBox& box = boxes[chosen];
    const int rR = GifRange(box, 0), rG = GifRange(box, 1), rB = GifRange(box, 2);
    const int axis = rR >= rG && rR >= rB ? 0 : (rG >= rB ? 1 : 2);
    std::stable_sort(cells.begin() + static_cast<std::ptrdiff_t>(box.first),
                     cells.begin() + static_cast<std::ptrdiff_t>(box.end), [axis](int a, int b) {
                       return GifCoordinate(a, axis) < GifCoordinate(b, axis);
                     });
    const std::uint64_t half = (box.count + 1) / 2;
    std::uint64_t running = 0;
    std::size_t split = box.end;
    for (std::size_t i = box.first; i < box.end; ++i) {
      running += histogram[static_cast<std::size_t>(cells[i])].count;
      if (running >= half) {
        split = i + 1;
        break;
      }
    }
    if (split >= box.end) split = box.end - 1;
    GifBox upper;
    upper.first = split;
    upper.end = box.end;
    box.end = split;
    GifMeasure(box, cells, histogram);
    GifMeasure(upper, cells, histogram);
    boxes.push_back(upper);
  }
  return boxes;
}

int GifCellOf(int r, int g, int b) {
  return (r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3);
}

}  // namespace

bool QuantizeGifFrame(const std::uint8_t* bgra, int pitch, AVFrame* out, int paletteSize,
                      GifDither dither) {
  if (bgra == nullptr || pitch <= 0 || out == nullptr || out->data[0] == nullptr ||
      out->data[1] == nullptr || out->width <= 0 || out->height <= 0) {
    return false;
  }
  const int width = out->width;
  const int height = out->height;
  const std::size_t size = static_cast<std::size_t>(std::clamp(paletteSize, 2, 256));

  std::vector<GifCell> histogram(kGifCells);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = bgra + static_cast<std::ptrdiff_t>(y) * pitch;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = row + x * 4;
      GifCell& cell = histogram[static_cast<std::size_t>(GifCellOf(p[2], p[1], p[0]))];
      ++cell.count;
      cell.r += p[2];
      cell.g += p[1];
      cell.b += p[0];
    }
  }
  std::vector<int> cells;
  for (int i = 0; i < kGifCells; ++i) {
    if (histogram[static_cast<std::size_t>(i)].count != 0) cells.push_back(i);
  }
  if (cells.empty()) return false;

  const std::vector<GifBox> boxes = GifMedianCut(cells, histogram, size);
  std::vector<std::array<int, 3>> colours;
  for (const GifBox& box : boxes) {
    std::uint64_t r = 0, g = 0, b = 0;
    for (std::size_t i = box.first; i < box.end; ++i) {
      const GifCell& cell = histogram[static_cast<std::size_t>(cells[i])];
      r += cell.r;
      g += cell.g;
      b += cell.b;
    }
    colours.push_back({static_cast<int>(r / box.count), static_cast<int>(g / box.count),
                       static_cast<int>(b / box.count)});
  }
  auto* palette = reinterpret_cast<std::uint32_t*>(out->data[1]);
  for (std::size_t k = 0; k < 256; ++k) {
    const std::array<int, 3>& c = colours[k < colours.size() ? k : 0];
    palette[k] = 0xFF000000u | static_cast<std::uint32_t>(c[0]) << 16 |
                 static_cast<std::uint32_t>(c[1]) << 8 | static_cast<std::uint32_t>(c[2]);
  }

  std::vector<std::uint16_t> cache(kGifCells, kGifUnknown);
  auto nearest = [&](int r, int g, int b) {
    const int cell = GifCellOf(r, g, b);
    std::uint16_t& known = cache[static_cast<std::size_t>(cell)];
    if (known != kGifUnknown) return known;
    const int cr = (r & ~7) | 4, cg = (g & ~7) | 4, cb = (b & ~7) | 4;
    std::int64_t best = -1;
    std::uint16_t index = 0;
    for (std::size_t k = 0; k < colours.size(); ++k) {
      const std::int64_t dr = cr - colours[k][0], dg = cg - colours[k][1], db = cb - colours[k][2];
      const std::int64_t distance = 2 * dr * dr + 4 * dg * dg + db * db;
      if (best < 0 || distance < best) {
        best = distance;
        index = static_cast<std::uint16_t>(k);
      }
    }
    known = index;
    return index;
  };

  // Error rows carry one spare entry at each end, so that the neighbours of the edge pixels
  // need no test; three channels an entry.
  const std::size_t rowEntries = static_cast<std::size_t>(width + 2) * 3;
  std::vector<int> current(dither == GifDither::kFloydSteinberg ? rowEntries : 0);
  std::vector<int> next(current.size());
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* row = bgra + static_cast<std::ptrdiff_t>(y) * pitch;
    std::uint8_t* indices = out->data[0] + static_cast<std::ptrdiff_t>(y) * out->linesize[0];
    for (int x = 0; x < width; ++x) {
      const std::uint8_t* p = row + x * 4;
      std::array<int, 3> c = {p[2], p[1], p[0]};
      const std::size_t at = static_cast<std::size_t>(x + 1) * 3;
      if (dither == GifDither::kOrdered) {
        const int offset =
            kGifBayer[static_cast<std::size_t>(y % 4)][static_cast<std::size_t>(x % 4)] - 8;
        for (int& v : c)
          v += offset;
      } else if (dither == GifDither::kFloydSteinberg) {
        for (std::size_t k = 0; k < 3; ++k)
          c[k] += current[at + k] / 16;
      }
      for (int& v : c)
        v = std::clamp(v, 0, 255);
      const std::uint16_t index = nearest(c[0], c[1], c[2]);
      indices[x] = static_cast<std::uint8_t>(index);
      if (dither == GifDither::kFloydSteinberg) {
        for (std::size_t k = 0; k < 3; ++k) {
          const int error = c[k] - colours[index][k];
          current[at + 3 + k] += 7 * error;
          next[at - 3 + k] += 3 * error;
          next[at + k] += 5 * error;
          next[at + 3 + k] += error;
        }
      }
    }
    if (dither == GifDither::kFloydSteinberg) {
      std::swap(current, next);
      std::fill(next.begin(), next.end(), 0);
    }
  }
  return true;
}

}  // namespace rhv::media
