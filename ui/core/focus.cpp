#include <algorithm>

#include "ui/core/element.h"

namespace crl::ui {
namespace {

std::function<bool(int32_t, bool)>& AltGrQuery() {
  static std::function<bool(int32_t, bool)> query;
  return query;
}

}  // namespace

void CollectTabStops(Element* e, const Element* excluded, std::vector<Element*>& list) {
  if (!e || !e->visible || !e->enabled) return;
  if (e->Parent() && !e->Parent()->IsEnabledInTree()) return;
  if (e != excluded) {
    if (e->bounds.width > 0 && e->bounds.height > 0 && e->focusable && e->tabStop) {
      list.push_back(e);
    }
    if (e->focusScope) return;
  }
  for (const auto& child : e->Children()) CollectTabStops(child.get(), excluded, list);
}

Element* TopFocusScope(Element* e) {
  if (!e || !e->visible) return nullptr;
  Element* found = nullptr;
  for (const auto& child : e->Children()) {
    if (Element* s = TopFocusScope(child.get())) found = s;
  }
  if (found) return found;
  return e->focusScope ? e : nullptr;
}

Element* NextTabStop(Element* root, Element* current, bool backwards) {
  if (!root) return nullptr;
  Element* scope = nullptr;
  for (Element* e = current; e; e = e->Parent()) {
    if (e->focusScope) {
      scope = e;
      break;
    }
  }
  if (!scope) {
    if (root->visible) {
      for (const auto& child : root->Children()) {
        if (Element* s = TopFocusScope(child.get())) scope = s;
      }
    }
    if (!scope) scope = root;
  }
  std::vector<Element*> list;
  if (scope->visible && scope->enabled &&
      (!scope->Parent() || scope->Parent()->IsEnabledInTree()) && !scope->Children().empty()) {
    for (const auto& child : scope->Children()) CollectTabStops(child.get(), scope, list);
  }
  if (list.empty()) return nullptr;
  auto it = std::find(list.begin(), list.end(), current);
  if (it == list.end()) return backwards ? list.back() : list.front();
  const size_t i = static_cast<size_t>(it - list.begin());
  if (backwards) return list[(i + list.size() - 1) % list.size()];
  return list[(i + 1) % list.size()];
}

void SetAltGrCharacterQuery(std::function<bool(int32_t, bool)> query) {
  AltGrQuery() = std::move(query);
}

bool IsTextEntryKey(const Element* focused, const KeyEvent& key) {
  if (!focused) return false;
  if (!focused->AcceptsTextInput() && !dynamic_cast<const TextInputClient*>(focused)) return false;
  if (key.key == 0x1B) return false;
  const bool ctrl = key.modifiers & kModCtrl;
  const bool alt = key.modifiers & kModAlt;
  if (ctrl && !alt) return false;
  if (key.character >= 0x20 && key.character != 0x7F) return true;
  if (ctrl && alt) {
    if (key.key == 0) return true;
    const auto& query = AltGrQuery();
    return query && query(key.key, (key.modifiers & kModShift) != 0);
  }
  const int32_t k = key.key;
  return k == 0 || k == 0x20 || (k >= 0x30 && k <= 0x5A) || (k >= 0x60 && k <= 0x6F) ||
         (k >= 0xBA && k <= 0xE2);
}

TooltipInfo TooltipAt(Element* root, Element* hover, Point p) {
  Element* q = Element::ElementAt(root, p);
  for (Element* e = q; e; e = e->Parent()) {
    if (!e->IsEnabledInTree() && !e->disabledTooltip.empty()) return {e->disabledTooltip, 0};
  }
  for (Element* e = q; e; e = e->Parent()) {
    const std::u16string_view text = e->GetTooltipText(p);
    if (!text.empty()) return {std::u16string(text), e->GetTooltipKind(p)};
  }
  for (Element* e = hover; e; e = e->Parent()) {
    const std::u16string_view text = e->GetTooltipText(p);
    if (!text.empty()) return {std::u16string(text), e->GetTooltipKind(p)};
  }
  return {};
}

size_t TextLineBoundary(std::u16string_view text, size_t caret, bool forward) {
  caret = std::min(caret, text.size());
  if (forward) {
    for (size_t i = caret; i < text.size(); ++i) {
      if (text[i] == u'\n' || text[i] == u'\r') return i;
    }
    return text.size();
  }
  for (size_t i = caret; i > 0; --i) {
    if (text[i - 1] == u'\n' || text[i - 1] == u'\r') return i;
  }
  return 0;
}

}  // namespace crl::ui
