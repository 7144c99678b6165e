#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/colors/color.h"
#include "ui/controls/basic/button.h"
#include "ui/core/element.h"
#include "ui/text_editing/text_box.h"

namespace crl::ui {

// Hue in degrees wrapped into 0..360, saturation and value limited to 0..1; alpha copied.
Color HsvToColor(float hue, float saturation, float value, float alpha);

// The full colour editor: a saturation-value square for the current hue, a hue strip, an optional
// alpha strip, a hexadecimal entry, an eyedropper that asks the owner's sampler, and a row of the
// nine label colours. Colours are RGBA floats 0..1.
class ColorPicker : public Element {
 public:
  struct Hsv {
    float h = 0, s = 0, v = 1, a = 1;
  };
  // Areas under a point.
  static constexpr int32_t kAreaNone = 0, kAreaSquare = 1, kAreaHue = 2, kAreaAlpha = 3,
                           kAreaLabels = 4;

  ColorPicker();

  void SetColor(const Color& value, bool notify);
  void SetAlphaEnabled(bool on);
  // Hue, saturation and value from the colour (greys keep the hue shown before), the hex text
  // unless its box is being typed into, and the square.
  void SyncFromColor();
  void SyncFromRgb() { SyncFromColor(); }
  void NotifyColor(bool commit);
  void RebuildSquareCache();
  Rect SquareRect() const;
  Rect HueStripRect() const;
  Rect AlphaStripRect() const;
  Rect LabelRowRect() const;
  int32_t AreaAt(Point p) const;
  void ApplyAreaAt(int32_t area, Point p, bool commit);
  bool PickAt(Point p);
  void BeginEyedropper();
  void EndEyedropper();
  void CancelEyedropper() { EndEyedropper(); }
  // A press forwarded from another view while the eyedropper is active: picks there and ends the
  // eyedropper; false when it is not active or nothing was picked.
  bool SampleAt(Point p);

  Element* HitTest(Point point) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  bool OnKeyDown(KeyEvent& e) override;
  int32_t GetCursor(Point point, KeyMod mods) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

  std::function<void(const Color&)> onColorChanged;
  std::function<void(const Color&)> onColorCommitted;
  Color color{1, 1, 1, 1};
  Hsv hsv;
  bool allowsAlpha = true;
  bool eyedropperActive = false;
  int32_t dragArea = 0;
  Color dragStartColor{1, 1, 1, 1};
  std::shared_ptr<TextBox> hexBox;
  std::shared_ptr<IconButton> eyedropperButton;
  std::function<std::optional<Color>(Point)> sampleColorAt;
  std::vector<uint32_t> squarePixels;
  int32_t squareKey = -1;
  uint64_t squareVersion = 0;
  std::vector<uint32_t> huePixels;
  std::vector<uint32_t> alphaPixels;
  int64_t alphaKey = -1;
  uint64_t alphaVersion = 0;

 private:
  void RefreshHexText();
  void ColorFromHsv();
  void TakeColor(Color value);
  void RebuildAlphaCache();
  bool EndDragOrEyedropper();
  void HexSubmitted();
};

}  // namespace crl::ui
