#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/geometry/geometry.h"

namespace crl::ui {

class AccessibilityLifetime;
class Element;
class Window;

// Status codes of provider calls, with the numbers automation clients know.
namespace accessibility_status {
inline constexpr int32_t kOk = 0;
inline constexpr int32_t kInvalidArg = static_cast<int32_t>(0x80070057);
inline constexpr int32_t kNoInterface = static_cast<int32_t>(0x80004002);
inline constexpr int32_t kOutOfMemory = static_cast<int32_t>(0x8007000E);
inline constexpr int32_t kElementNotEnabled = static_cast<int32_t>(0x80040200);
inline constexpr int32_t kElementNotAvailable = static_cast<int32_t>(0x80040201);
inline constexpr int32_t kNotSupported = static_cast<int32_t>(0x80040204);
inline constexpr int32_t kInvalidOperation = static_cast<int32_t>(0x80131509);
}  // namespace accessibility_status

// Property, pattern and control type ids.
namespace accessibility_ids {
inline constexpr int32_t kControlType = 30003, kName = 30005, kHasKeyboardFocus = 30008,
                         kIsKeyboardFocusable = 30009, kIsEnabled = 30010, kAutomationId = 30011,
                         kHelpText = 30013, kIsControlElement = 30016, kIsContentElement = 30017,
                         kIsOffscreen = 30022, kSelectionItemIsSelected = 30079,
                         kToggleToggleState = 30086;
inline constexpr int32_t kInvoke = 10000, kSelection = 10001, kValue = 10002, kRangeValue = 10003,
                         kExpandCollapse = 10005, kGrid = 10006, kGridItem = 10007,
                         kSelectionItem = 10010, kToggle = 10015, kScrollItem = 10017;
}  // namespace accessibility_ids

// The control type (UI Automation numbering) of an accessible role.
int32_t ControlTypeOfRole(int32_t role);

// A property value: empty, an integer, a boolean or a text.
struct AccessibleVariant {
  enum class Kind { kEmpty, kInt, kBool, kString };
  Kind kind = Kind::kEmpty;
  int32_t number = 0;
  bool flag = false;
  std::u16string text;
  friend bool operator==(const AccessibleVariant&, const AccessibleVariant&) = default;
};

// One element of a window, or one item of an element that shows items, as screen readers and
// test clients see it. Providers are made on demand and never keep their element alive: each
// call first checks that the window still exists and still shows the content the provider was
// made for, under the window's accessibility lock.
class AccessibilityProvider {
 public:
  AccessibilityProvider(Window* window, Element* element, int32_t item);

  static std::shared_ptr<AccessibilityProvider> ForRoot(Window* window);

  Element* ElementPointer() const { return element_; }
  int32_t Item() const { return item_; }
  bool IsRootProvider() const;
  bool IsConnected() const;

  int32_t ProviderOptions() const { return 34; }
  int32_t PatternOffered(int32_t patternId, bool* offered) const;
  int32_t GetPropertyValue(int32_t propertyId, AccessibleVariant* out) const;
  // 0 parent, 1 next sibling, 2 previous sibling, 3 first child, 4 last child.
  int32_t Navigate(int32_t direction, std::shared_ptr<AccessibilityProvider>* out) const;
  int32_t GetRuntimeId(std::array<int32_t, 4>* out) const;
  int32_t BoundingRectangle(Rect* out) const;
  int32_t SetFocus();
  int32_t FragmentRoot(std::shared_ptr<AccessibilityProvider>* out) const;
  int32_t ElementProviderFromPoint(double x, double y, std::shared_ptr<AccessibilityProvider>* out) const;
  int32_t GetFocus(std::shared_ptr<AccessibilityProvider>* out) const;

  // Patterns.
  int32_t Invoke();
  int32_t GetValue(std::u16string* out) const;
  int32_t SetValue(std::u16string_view text);
  int32_t RangeGetValue(double* out) const;
  int32_t RangeSetValue(double value);
  int32_t RangeIsReadOnly(bool* out) const;
  int32_t RangeMinimum(double* out) const;
  int32_t RangeMaximum(double* out) const;
  int32_t RangeSmallChange(double* out) const;
  int32_t RangeLargeChange(double* out) const;
  int32_t Select();
  int32_t AddToSelection();
  int32_t RemoveFromSelection();
  int32_t IsSelected(bool* out) const;
  int32_t ScrollIntoView();
  int32_t Toggle();

 private:
  class CallScope;
  std::shared_ptr<Element> Lock() const;
  int32_t RangeField(double value, double* out) const;
  int32_t ChangeSelection(bool add, bool remove);

  Window* window_;
  std::shared_ptr<AccessibilityLifetime> lifetime_;
  uint64_t generation_ = 0;
  Element* element_;
  std::weak_ptr<Element> weak_;
  int32_t item_;
};

}  // namespace crl::ui
