#include "ui/render/cursor_templates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/render/cursor_kind.h"
#include "ui/render/recording_renderer.h"

namespace crl::ui {
namespace {

TEST(CursorTemplatesTest, EveryKindHasItsShapeColourAndHotspot) {
  struct Row {
    int32_t kind;
    int32_t customLayers;  // 0: the system draws it
    int32_t drawnLayers;
    uint32_t color;
    Point hotspot;
  };
  constexpr uint32_t W = 0xFFFFFFFFu, R = 0xFFE5484Du, A = 0xFFF5C518u;
  const Row rows[] = {
      {0, 0, 0, 0, {16, 16}},
      {1, 0, 1, W, {5.382667f, 6.250667f}},
      {2, 0, 1, W, {10.666667f, 2.666667f}},
      {3, 0, 1, W, {16, 16}},
      {4, 0, 1, W, {16, 16}},
      {5, 0, 1, W, {16, 16}},
      {6, 1, 1, W, {16, 16}},
      {7, 1, 1, W, {16, 16}},
      {8, 1, 1, R, {16, 16}},
      {9, 1, 1, R, {16, 16}},
      {10, 1, 1, A, {16, 16}},
      {11, 1, 1, A, {16, 16}},
      {12, 1, 1, W, {16, 16}},
      {13, 1, 1, W, {16, 16}},
      {14, 1, 1, W, {16, 16}},
      {15, 1, 1, W, {16, 16}},
      {16, 1, 1, W, {16, 16}},
      {17, 1, 1, W, {7, 16}},
      {18, 1, 1, W, {25, 16}},
      {19, 1, 1, W, {5, 5}},
      {20, 2, 2, W, {5, 5}},
      {21, 1, 1, W, {16, 16}},
      {22, 1, 1, W, {16, 16}},
      {23, 1, 1, W, {14, 14}},
      {24, 1, 1, W, {14, 14}},
      {25, 0, 1, W, {16, 16}},
      {26, 1, 1, W, {4, 28}},
      {27, 1, 1, W, {16, 16}},
      {28, 1, 1, R, {16, 16}},
      {29, 0, 0, 0, {16, 16}},
      {30, 0, 0, 0, {16, 16}},
      {31, 0, 0, 0, {16, 16}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.kind);
    const CursorTemplate custom = CustomCursorTemplate(row.kind);
    const CursorTemplate drawn = DrawnCursorTemplate(row.kind);
    EXPECT_EQ(custom.layerCount, row.customLayers);
    EXPECT_EQ(drawn.layerCount, row.drawnLayers);
    if (drawn.layerCount == 0) continue;
    EXPECT_EQ(drawn.layers[0].color, row.color);
    EXPECT_FLOAT_EQ(drawn.hotspot.x, row.hotspot.x);
    EXPECT_FLOAT_EQ(drawn.hotspot.y, row.hotspot.y);
    for (int i = 0; i < drawn.layerCount; ++i) {
      const std::string svg(drawn.layers[i].svg);
      EXPECT_NE(svg.find("viewBox=\"0 0 24 24\""), std::string::npos);
      EXPECT_NE(svg.find("stroke=\"#ffffff\""), std::string::npos);
    }
  }
  const CursorTemplate penAdd = CustomCursorTemplate(kCursorPenAdd);
  EXPECT_FLOAT_EQ(penAdd.layers[0].box.width, 24);
  EXPECT_FLOAT_EQ(penAdd.layers[1].box.x, 19);
  EXPECT_FLOAT_EQ(penAdd.layers[1].box.width, 11);
}

TEST(DrawnCursorTest, HaloThenShapeScaledToTheSize) {
  RecordingRenderer r;
  // Size 48: scale 1.5, halo offset 3; the T of the text cursor, not the system beam.
  r.DrawCursorShape(kCursorText, {100, 100}, 48);
  const std::vector<std::string> calls = r.TakeCalls();
  ASSERT_EQ(calls.size(), 9u);
  const std::string size = std::to_string(DrawnCursorTemplate(kCursorText).layers[0].svg.size());
  // Origin = position - 1.5 x hotspot (16) = 76; the box starts 3 x 1.5 further in.
  EXPECT_EQ(calls[0], "DrawIcon " + size + "B 77.5 80.5 39 39 #101012");
  EXPECT_EQ(calls[7], "DrawIcon " + size + "B 83.5 83.5 39 39 #101012");
  EXPECT_EQ(calls[8], "DrawIcon " + size + "B 80.5 80.5 39 39 #FFFFFF");
  // Size 10 counts as 16: scale 0.5 and the halo offset stays 2.
  r.DrawCursorShape(kCursorNotAllowed, {0, 0}, 10);
  const auto small = r.TakeCalls();
  ASSERT_EQ(small.size(), 9u);
  EXPECT_NE(small[0].find("B -8.5 -6.5 13 13 #101012"), std::string::npos) << small[0];
  EXPECT_NE(small[8].find("#E5484D"), std::string::npos) << small[8];
  // Kinds without a shape draw the arrow; no cursor, hidden and 30 draw nothing.
  r.DrawCursorShape(99, {0, 0}, 32);
  const std::string arrow = std::to_string(DrawnCursorTemplate(kCursorArrow).layers[0].svg.size());
  const auto unknown = r.TakeCalls();
  ASSERT_EQ(unknown.size(), 9u);
  EXPECT_EQ(unknown[0].rfind("DrawIcon " + arrow + "B", 0), 0u);
  for (int32_t kind : {0, 29, 30})
    r.DrawCursorShape(kind, {0, 0}, 32);
  EXPECT_TRUE(r.TakeCalls().empty());
}

}  // namespace
}  // namespace crl::ui
