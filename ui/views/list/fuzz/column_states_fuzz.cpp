// Applies arbitrary saved column states (any keys, repeated or unknown, any width bits including
// infinities and NaNs, any visibility) to a list of any width: the list must keep every column
// once, keep one visible, and lay out finite widths that fit the room it has.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ui/views/list/list_view.h"

namespace {

const char16_t* const kKeys[] = {u"name", u"duration", u"format", u"sampleRate", u"path", u"", u"gone",
                                 u"NAME"};

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  auto list = std::make_shared<crl::ui::ListView>();
  const float width = static_cast<float>(data[0]) * 4;
  list->SetRowCount(data[1]);
  list->Arrange({0, 0, width, 200});
  std::vector<crl::ui::ListView::ColumnState> states;
  for (size_t at = 2; at + 6 <= size; at += 6) {
    crl::ui::ListView::ColumnState state;
    state.key = kKeys[data[at] % std::size(kKeys)];
    std::memcpy(&state.width, data + at + 1, sizeof(float));
    state.visible = (data[at + 5] & 1) != 0;
    states.push_back(state);
  }
  list->ApplyColumnStates(states);
  const auto& columns = list->Columns();
  std::set<std::u16string> keys;
  bool anyVisible = false;
  for (const auto& c : columns) {
    Check(keys.insert(c.key).second);
    anyVisible = anyVisible || c.visible;
    Check(std::isfinite(c.width));
  }
  Check(columns.size() == 5 && anyVisible);
  float total = 0;
  for (const float w : list->LayoutColumnWidths()) {
    Check(std::isfinite(w) && w >= 0);
    total += w;
  }
  Check(total <= std::max(width - 8, 0.0f) + 0.5f);
  list->ApplyColumnStates(list->ColumnStates());
  Check(list->Columns().size() == 5);
  return 0;
}
