#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/colors/color.h"
#include "ui/geometry/geometry.h"

namespace crl::ui {

class Element;

// Accessible role codes.
enum AccessibleRole : int32_t {
  kRoleGroup = 0,
  kRoleWindow = 1,
  kRoleButton = 2,
  kRoleDropDownButton = 3,
  kRoleCheckBox = 4,
  kRoleRadioButton = 5,
  kRoleSlider = 6,
  kRoleProgressBar = 7,
  kRoleLevelMeter = 8,
  kRoleTextBox = 9,
  kRoleTextArea = 10,
  kRoleDocument = 11,
  kRoleSpinner = 12,
  kRoleComboBox = 13,
  kRoleScrollBar = 14,
  kRoleColorPicker = 15,
  kRoleGrid = 16,
  kRoleList = 17,
  kRoleTree = 18,
  kRoleTabList = 19,
  kRoleMenu = 20,
  kRoleText = 21,
  kRoleListItem = 22,
  kRoleTreeItem = 23,
  kRoleTabItem = 24,
  kRoleGridItem = 25,
  kRoleMenuItem = 26,
};

// A snapshot of a numeric range; valid false means the element has none.
struct AccessibleRange {
  double value = 0;
  double minimum = 0;
  double maximum = 0;
  double smallChange = 0;
  double largeChange = 0;
  bool readOnly = false;
  bool valid = false;
};

// What an element class implements, beside Element, to expose a numeric range.
class AccessibleRangeProvider {
 public:
  virtual ~AccessibleRangeProvider() = default;
  virtual int32_t AccessibleRangeRole() const = 0;
  virtual AccessibleRange AccessibleRangeSnapshot() const = 0;
  virtual bool CanSetAccessibleRange() const = 0;
  virtual bool SetAccessibleRangeValue(double value) = 0;
};

// The questions the accessibility provider asks about elements. Each tests the element against
// the toolkit's classes in a fixed order and falls back to the element's own accessible item
// operations.
bool IsElementInteractive(Element* root, Element* element);
uint64_t AccessibleItemCountOf(const Element* element);
std::u16string AccessibleItemNameOf(const Element* element, uint64_t index);
Rect AccessibleItemRectOf(const Element* element, uint64_t index);
bool IsAccessibleItemSelectedOf(const Element* element, uint64_t index);
bool IsAccessibleItemContainer(const Element* element);
// Whether item names come already in the interface language.
bool AccessibleItemNamesLocalizedOf(const Element* element, uint64_t index);
// Whether items can be added to and removed from a selection of several.
bool AccessibleItemsMultiSelect(const Element* element);
void SelectAccessibleItem(Element* element, uint64_t index, bool add, bool remove);
// Activates an item: a list row as a double click would, other items by selecting them.
void InvokeAccessibleItemOf(Element* element, uint64_t index);
// False when the element cannot bring its items into view.
bool ScrollAccessibleItemIntoView(Element* element, uint64_t index);
std::vector<int32_t> SelectedAccessibleItems(const Element* element);
int32_t AccessibleRoleOf(const Element* element, int64_t index, bool isRoot);
std::u16string AccessibleName(const Element* element, int64_t index, bool isRoot);
std::u16string AccessibleHelpText(const Element* element);
AccessibleRange AccessibleRangeOf(const Element* element);
bool CanSetAccessibleValue(const Element* element);
// Refuses values that are not finite; clamps the rest to the range before setting them.
bool SetAccessibleRangeValue(Element* element, double value);

struct Hsva {
  double h = 0;
  double s = 0;
  double v = 0;
  double a = 0;
};
Hsva RgbToHsv(const Color& color);
Color HsvToRgb(const Hsva& hsv);

}  // namespace crl::ui
