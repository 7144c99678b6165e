#include "ui/accessibility/accessibility_provider.h"

#include <chrono>
#include <cmath>

#include "ui/accessibility/accessible_queries.h"
#include "ui/core/element.h"
#include "ui/core/scroll_bar.h"
#include "ui/core/ui_test_mode.h"
#include "ui/window/accessibility_lifetime.h"
#include "ui/window/window.h"

namespace crl::ui {
namespace st = accessibility_status;
namespace ids = accessibility_ids;

namespace {

thread_local uint64_t tCalls = 0;
thread_local double tTotalMs = 0;

}  // namespace

int32_t ControlTypeOfRole(int32_t role) {
  switch (role) {
    case 1: return 50032;
    case 2:
    case 3: return 50000;
    case 4: return 50002;
    case 5: return 50013;
    case 6:
    case 15: return 50015;
    case 7:
    case 8: return 50012;
    case 9:
    case 10: return 50004;
    case 11: return 50030;
    case 12: return 50016;
    case 13: return 50003;
    case 14: return 50014;
    case 16: return 50028;
    case 17: return 50008;
    case 18: return 50023;
    case 19: return 50018;
    case 20: return 50009;
    case 21: return 50020;
    case 22: return 50007;
    case 23: return 50024;
    case 24: return 50019;
    case 25: return 50029;
    case 26: return 50011;
    default: return 50026;
  }
}

// Held for the whole of one provider call: the lifetime's lock, the live window (none when the
// window is gone or its content was replaced since the provider was made), and in test mode the
// call's timing.
class AccessibilityProvider::CallScope {
 public:
  explicit CallScope(const AccessibilityProvider& p)
      : lifetime_(p.lifetime_), generation_(p.generation_), timing_(UiTestMode()),
        start_(std::chrono::steady_clock::now()), lock_(lifetime_->Mutex()) {
    if (lifetime_->WindowUnlocked() && lifetime_->GenerationUnlocked() == generation_) {
      live_ = lifetime_->WindowUnlocked();
    }
  }
  ~CallScope() {
    if (!timing_) return;
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start_).count();
    if (Window* w = lifetime_->WindowUnlocked(); w && lifetime_->GenerationUnlocked() == generation_) {
      ++tCalls;
      tTotalMs += ms;
      w->SetCounter("accessibility_provider_calls", static_cast<double>(tCalls));
      w->SetCounter("accessibility_provider_total_ms", tTotalMs);
      w->RaiseCounter("accessibility_provider_max_ms", ms);
    }
  }
  Window* Live() const { return live_; }

 private:
  std::shared_ptr<AccessibilityLifetime> lifetime_;
  uint64_t generation_;
  bool timing_;
  std::chrono::steady_clock::time_point start_;
  std::lock_guard<std::recursive_mutex> lock_;
  Window* live_ = nullptr;
};

AccessibilityProvider::AccessibilityProvider(Window* window, Element* element, int32_t item)
    : window_(window), lifetime_(window->Lifetime()), element_(element), item_(item) {
  {
    std::lock_guard lock(lifetime_->Mutex());
    generation_ = lifetime_->GenerationUnlocked();
  }
  if (element) weak_ = element->weak_from_this();
}

std::shared_ptr<AccessibilityProvider> AccessibilityProvider::ForRoot(Window* window) {
  if (!window || !window->RootElement()) return nullptr;
  return std::make_shared<AccessibilityProvider>(window, window->RootElement().get(), -1);
}

std::shared_ptr<Element> AccessibilityProvider::Lock() const { return weak_.lock(); }

bool AccessibilityProvider::IsRootProvider() const {
  return item_ < 0 && window_->RootElement().get() == element_;
}

bool AccessibilityProvider::IsConnected() const {
  auto e = Lock();
  if (!e) return false;
  if (e->RootOf() != window_->RootElement().get()) return false;
  return item_ < 0 || static_cast<uint64_t>(item_) < AccessibleItemCountOf(e.get());
}

#define CRL_SCOPE()                 \
  CallScope scope(*this);           \
  if (!scope.Live()) return st::kElementNotAvailable
#define CRL_CONNECTED()                         \
  CRL_SCOPE();                                  \
  auto element = Lock();                        \
  if (!element || !IsConnected()) return st::kElementNotAvailable

int32_t AccessibilityProvider::PatternOffered(int32_t id, bool* offered) const {
  if (!offered) return st::kInvalidArg;
  *offered = false;
  CRL_CONNECTED();
  if (item_ >= 0) {
    *offered = id == ids::kInvoke || id == ids::kSelectionItem || id == ids::kScrollItem;
    return st::kOk;
  }
  if (dynamic_cast<AccessibleRangeProvider*>(element.get()) || dynamic_cast<ScrollBar*>(element.get())) {
    *offered = id == ids::kRangeValue;
  }
  return st::kOk;
}

int32_t AccessibilityProvider::GetPropertyValue(int32_t id, AccessibleVariant* out) const {
  if (!out) return st::kInvalidArg;
  *out = {};
  CRL_CONNECTED();
  const bool root = IsRootProvider();
  auto boolean = [&](bool v) {
    out->kind = AccessibleVariant::Kind::kBool;
    out->flag = v;
  };
  auto text = [&](std::u16string v) {
    out->kind = AccessibleVariant::Kind::kString;
    out->text = std::move(v);
  };
  switch (id) {
    case ids::kControlType:
      out->kind = AccessibleVariant::Kind::kInt;
      out->number = ControlTypeOfRole(AccessibleRoleOf(element.get(), item_, root));
      break;
    case ids::kName: text(AccessibleName(element.get(), item_, root)); break;
    case ids::kHasKeyboardFocus:
      boolean(window_->FocusedElement() == element.get() &&
              (item_ < 0 || IsAccessibleItemSelectedOf(element.get(), static_cast<uint64_t>(item_))));
      break;
    case ids::kIsKeyboardFocusable: boolean(element->IsEnabledInTree() && (item_ >= 0 || element->focusable)); break;
    case ids::kIsEnabled: boolean(element->IsEnabledInTree()); break;
    case ids::kAutomationId:
      text(item_ < 0 ? element->automationId : u"library-row-" + [&] {
        const std::string n = std::to_string(item_);
        return std::u16string(n.begin(), n.end());
      }());
      break;
    case ids::kHelpText: text(AccessibleHelpText(element.get())); break;
    case ids::kIsControlElement:
    case ids::kIsContentElement:
      boolean(item_ >= 0 || element->focusable || !element->accessibleName.empty());
      break;
    case ids::kIsOffscreen: {
      Rect r;
      BoundingRectangle(&r);
      boolean(!(element->visible && r.width > 0 && r.height > 0));
      break;
    }
    case ids::kSelectionItemIsSelected:
      if (item_ >= 0) boolean(IsAccessibleItemSelectedOf(element.get(), static_cast<uint64_t>(item_)));
      break;
    default: break;
  }
  return st::kOk;
}

int32_t AccessibilityProvider::Navigate(int32_t direction, std::shared_ptr<AccessibilityProvider>* out) const {
  if (!out) return st::kInvalidArg;
  out->reset();
  CRL_CONNECTED();
  auto make = [&](Element* e, int32_t item) { *out = std::make_shared<AccessibilityProvider>(window_, e, item); };
  const uint64_t count = AccessibleItemCountOf(element.get());
  if (item_ >= 0) {
    if (direction == 0) make(element.get(), -1);
    else if (direction == 1 && static_cast<uint64_t>(item_) + 1 < count) make(element.get(), item_ + 1);
    else if (direction == 2 && item_ > 0) make(element.get(), item_ - 1);
    return st::kOk;
  }
  if (count > 0 && (direction == 3 || direction == 4)) {
    make(element.get(), direction == 3 ? 0 : static_cast<int32_t>(count - 1));
    return st::kOk;
  }
  Element* parent = element->Parent();
  switch (direction) {
    case 0:
      if (parent) make(parent, -1);
      break;
    case 3:
    case 4:
      if (!element->Children().empty()) {
        make(direction == 3 ? element->Children().front().get() : element->Children().back().get(), -1);
      }
      break;
    case 1:
    case 2: {
      if (!parent) break;
      const auto& siblings = parent->Children();
      for (size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i].get() != element.get()) continue;
        if (direction == 1 && i + 1 < siblings.size()) make(siblings[i + 1].get(), -1);
        if (direction == 2 && i > 0) make(siblings[i - 1].get(), -1);
        break;
      }
      break;
    }
    default: break;
  }
  return st::kOk;
}

int32_t AccessibilityProvider::GetRuntimeId(std::array<int32_t, 4>* out) const {
  if (!out) return st::kInvalidArg;
  CRL_SCOPE();
  const auto address = reinterpret_cast<uint64_t>(element_);
  *out = {3, static_cast<int32_t>(address & 0xFFFFFFFF), static_cast<int32_t>(address >> 32), item_ + 1};
  return st::kOk;
}

int32_t AccessibilityProvider::BoundingRectangle(Rect* out) const {
  if (!out) return st::kInvalidArg;
  *out = {};
  CRL_CONNECTED();
  *out = item_ < 0 ? window_->ElementScreenRect(element.get())
                   : window_->DipRectToScreen(AccessibleItemRectOf(element.get(), static_cast<uint64_t>(item_)));
  return st::kOk;
}

int32_t AccessibilityProvider::SetFocus() {
  CRL_CONNECTED();
  if (!element->IsEnabledInTree()) return st::kElementNotEnabled;
  if (item_ >= 0) {
    SelectAccessibleItem(element.get(), static_cast<uint64_t>(item_), false, false);
    if (element->focusable) window_->SetFocus(element.get());
  } else {
    window_->SetFocus(element.get());
  }
  return st::kOk;
}

int32_t AccessibilityProvider::FragmentRoot(std::shared_ptr<AccessibilityProvider>* out) const {
  if (!out) return st::kInvalidArg;
  out->reset();
  CRL_SCOPE();
  *out = ForRoot(window_);
  return *out ? st::kOk : st::kOutOfMemory;
}

int32_t AccessibilityProvider::ElementProviderFromPoint(double x, double y,
                                                        std::shared_ptr<AccessibilityProvider>* out) const {
  if (!out) return st::kInvalidArg;
  out->reset();
  CRL_SCOPE();
  auto root = window_->RootElement();
  if (!root) return st::kOk;
  const Point dips = window_->ScreenToDips({static_cast<float>(std::lround(x)), static_cast<float>(std::lround(y))});
  if (Element* hit = root->HitTest(dips)) *out = std::make_shared<AccessibilityProvider>(window_, hit, -1);
  return st::kOk;
}

int32_t AccessibilityProvider::GetFocus(std::shared_ptr<AccessibilityProvider>* out) const {
  if (!out) return st::kInvalidArg;
  out->reset();
  CRL_SCOPE();
  if (Element* f = window_->FocusedElement()) *out = std::make_shared<AccessibilityProvider>(window_, f, -1);
  return st::kOk;
}

// --- Patterns -----------------------------------------------------------------------------------

int32_t AccessibilityProvider::Invoke() {
  CRL_CONNECTED();
  if (!element->IsEnabledInTree()) return st::kElementNotEnabled;
  if (item_ >= 0) {
    InvokeAccessibleItemOf(element.get(), static_cast<uint64_t>(item_));
    return st::kOk;
  }
  return st::kNotSupported;
}

int32_t AccessibilityProvider::GetValue(std::u16string* out) const {
  if (!out) return st::kInvalidArg;
  CRL_SCOPE();
  return st::kNotSupported;  // no class of these elements carries a value text
}

int32_t AccessibilityProvider::SetValue(std::u16string_view) {
  CRL_CONNECTED();
  if (!element->IsEnabledInTree()) return st::kElementNotEnabled;
  return st::kNotSupported;
}

int32_t AccessibilityProvider::RangeGetValue(double* out) const {
  if (!out) return st::kInvalidArg;
  CRL_SCOPE();
  auto element = Lock();
  if (!element) return st::kElementNotAvailable;
  const AccessibleRange r = AccessibleRangeOf(element.get());
  if (!r.valid) return st::kNotSupported;
  *out = r.value;
  return st::kOk;
}

int32_t AccessibilityProvider::RangeSetValue(double value) {
  CRL_CONNECTED();
  if (!element->IsEnabledInTree()) return st::kElementNotEnabled;
  const bool rangeProvider = dynamic_cast<AccessibleRangeProvider*>(element.get()) != nullptr;
  auto* bar = dynamic_cast<ScrollBar*>(element.get());
  if (!rangeProvider && !bar) return st::kNotSupported;
  // No class takes a value that is not a number or infinite: it would reach offsets, layout
  // and colours.
  if (!std::isfinite(value)) return st::kInvalidArg;
  if (rangeProvider) {
    if (!CanSetAccessibleValue(element.get())) return st::kElementNotEnabled;
    return SetAccessibleRangeValue(element.get(), value) ? st::kOk : st::kInvalidArg;
  }
  bar->SetValue(static_cast<float>(value), true);
  return st::kOk;
}

int32_t AccessibilityProvider::RangeIsReadOnly(bool* out) const {
  if (!out) return st::kInvalidArg;
  CRL_SCOPE();
  auto element = Lock();
  if (!element) return st::kElementNotAvailable;
  if (!dynamic_cast<AccessibleRangeProvider*>(element.get())) return st::kNotSupported;
  *out = AccessibleRangeOf(element.get()).readOnly;
  return st::kOk;
}

int32_t AccessibilityProvider::RangeField(double field, double* out) const {
  *out = field;
  return st::kOk;
}

#define CRL_RANGE_FIELD(name, field)                                 \
  int32_t AccessibilityProvider::name(double* out) const {           \
    if (!out) return st::kInvalidArg;                                \
    CRL_SCOPE();                                                     \
    auto element = Lock();                                           \
    if (!element) return st::kElementNotAvailable;                   \
    const AccessibleRange r = AccessibleRangeOf(element.get());      \
    if (!r.valid) return st::kNotSupported;                          \
    return RangeField(r.field, out);                                 \
  }
CRL_RANGE_FIELD(RangeMinimum, minimum)
CRL_RANGE_FIELD(RangeMaximum, maximum)
CRL_RANGE_FIELD(RangeSmallChange, smallChange)
CRL_RANGE_FIELD(RangeLargeChange, largeChange)
#undef CRL_RANGE_FIELD

int32_t AccessibilityProvider::ChangeSelection(bool add, bool remove) {
  CRL_CONNECTED();
  if (item_ < 0 || static_cast<uint64_t>(item_) >= AccessibleItemCountOf(element.get())) return st::kNotSupported;
  if (!element->IsEnabledInTree()) return st::kElementNotEnabled;
  if ((add || remove) && !AccessibleItemsMultiSelect(element.get())) {
    // A view of one selected item can neither add to nor remove from it: selecting is all.
    if (remove) return st::kInvalidOperation;
    add = false;
  }
  const bool focusable = element->focusable;
  SelectAccessibleItem(element.get(), static_cast<uint64_t>(item_), add, remove);
  if (focusable) window_->SetFocus(element.get());
  return st::kOk;
}

int32_t AccessibilityProvider::Select() { return ChangeSelection(false, false); }
int32_t AccessibilityProvider::AddToSelection() { return ChangeSelection(true, false); }
int32_t AccessibilityProvider::RemoveFromSelection() { return ChangeSelection(false, true); }

int32_t AccessibilityProvider::IsSelected(bool* out) const {
  if (!out) return st::kInvalidArg;
  CRL_SCOPE();
  auto element = Lock();
  if (!element) return st::kElementNotAvailable;
  if (item_ < 0 || static_cast<uint64_t>(item_) >= AccessibleItemCountOf(element.get())) return st::kNotSupported;
  *out = IsAccessibleItemSelectedOf(element.get(), static_cast<uint64_t>(item_));
  return st::kOk;
}

int32_t AccessibilityProvider::ScrollIntoView() {
  CRL_CONNECTED();
  if (item_ < 0 || static_cast<uint64_t>(item_) >= AccessibleItemCountOf(element.get())) return st::kNotSupported;
  return ScrollAccessibleItemIntoView(element.get(), static_cast<uint64_t>(item_)) ? st::kOk
                                                                                   : st::kNotSupported;
}

int32_t AccessibilityProvider::Toggle() {
  CRL_CONNECTED();
  return st::kNotSupported;
}

#undef CRL_SCOPE
#undef CRL_CONNECTED

}  // namespace crl::ui
