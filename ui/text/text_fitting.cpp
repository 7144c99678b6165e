#include "ui/text/text_fitting.h"

#include <algorithm>
#include <mutex>

#include "platform/language/translate.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

constexpr size_t kMaxRoles = 512;
constexpr size_t kElisionCapacity = 2048;

struct RoleRegistry {
  std::mutex lock;
  std::vector<std::u16string> names;
  std::unordered_map<std::u16string, TextKind> roles;
};

RoleRegistry& Roles() {
  static RoleRegistry registry;
  return registry;
}

bool IsNumericUnit(char16_t c) {
  return (c >= u'0' && c <= u'9') || c == u' ' || c == u'+' || c == u'-' || c == u'.' ||
         c == u'/' || c == u':';
}

bool IsBreakAfter(char16_t c) {
  return c == u'-' || c == u'/' || c == 0x2010 || c == 0x2013 || c == 0x2014;
}

}  // namespace

TextKind RegisterFontFamily(std::u16string_view family) {
  if (family.empty()) return kTextInterface;
  RoleRegistry& r = Roles();
  std::lock_guard guard(r.lock);
  const std::u16string name(family);
  if (auto it = r.roles.find(name); it != r.roles.end()) return it->second;
  if (r.names.size() >= kMaxRoles) return kTextInterface;
  const TextKind role = static_cast<TextKind>(r.names.size() + 2);
  r.names.push_back(name);
  r.roles.emplace(name, role);
  SetRuntimeTextFamilies(r.names);
  return role;
}

std::u16string FontFamilyForRole(TextKind role) {
  const Style& style = CurrentStyle();
  if (role == kTextMono) return std::u16string(style.monoFontFamily);
  if (role >= 2) {
    RoleRegistry& r = Roles();
    std::lock_guard guard(r.lock);
    const size_t index = static_cast<size_t>(role - 2);
    if (index < r.names.size()) return r.names[index];
  }
  return std::u16string(style.uiFontFamily);
}

size_t ElisionCache::KeyHasher::operator()(const Key& k) const {
  size_t h = std::hash<std::u16string>{}(k.text);
  for (uint64_t v : {uint64_t(uint32_t(k.sizeTenths)), uint64_t(k.bold), uint64_t(uint32_t(k.role)),
                     uint64_t(k.italic), k.revision}) {
    h ^= std::hash<uint64_t>{}(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  }
  return h;
}

bool ElisionCache::ElideText(std::u16string_view text, float maxWidth, float size, bool bold,
                             TextKind role, bool italic, std::u16string& out) {
  if (text.empty() || !(maxWidth > 0)) return false;
  if (text.find(u'\n') != std::u16string_view::npos) return false;
  size = UsableTextSize(size, role);
  Key key{std::u16string(text), static_cast<int32_t>(size * 10 + 0.5f), bold, role, italic,
          StyleRevision()};
  ++lookups_;
  auto it = entries_.find(key);
  if (it != entries_.end()) {
    ++hits_;
  } else {
    ClusterAdvances table;
    if (!engine_.MeasureClusters(text, size, bold, role, italic, table)) return false;
    if (entries_.size() >= kElisionCapacity && !order_.empty()) {
      entries_.erase(order_.front());
      order_.pop_front();
    }
    it = entries_.emplace(key, std::move(table)).first;
    order_.push_back(std::move(key));
  }
  const ClusterAdvances& t = it->second;
  if (t.totalWidth <= maxWidth + 0.5f) return false;
  const float room = maxWidth - t.ellipsisWidth;
  // The last cluster whose advance still leaves room for the ellipsis.
  auto fit =
      std::upper_bound(t.clusters.begin(), t.clusters.end(), room,
                       [](float w, const std::pair<float, uint32_t>& c) { return w < c.first; });
  size_t n = fit == t.clusters.begin() ? 0 : std::prev(fit)->second;
  while (n > 0 && (text[n - 1] == u' ' || text[n - 1] == u'\t'))
    --n;
  out.assign(text.substr(0, n));
  out += u'\u2026';
  return true;
}

std::u16string ElisionCache::ElideTranslatedText(std::u16string_view text, float maxWidth,
                                                 float size, bool bold, TextKind role, bool italic,
                                                 bool verbatim) {
  std::u16string source = verbatim ? std::u16string(text) : platform::Translate(text);
  std::u16string shortened;
  if (ElideText(source, maxWidth, size, bold, role, italic, shortened)) return shortened;
  return source;
}

void DrawNumericText(Renderer& r, std::u16string_view text, const Rect& rect, const Color& color,
                     float size, bool bold, int32_t horizontal, TextKind role, bool italic) {
  if (text.empty() || !(rect.width > 0) || !(rect.height > 0)) return;
  const bool numeric = text.size() <= 64 && std::all_of(text.begin(), text.end(), IsNumericUnit);
  if (!numeric) {
    r.DrawText(text, rect, color, size, bold, horizontal, 1, true, role, italic, false);
    return;
  }
  std::vector<float> widths;
  float total = 0;
  for (char16_t c : text) {
    const float w = std::max(
        r.MeasureText(std::u16string_view(&c, 1), size, bold, 1e6f, role, italic, true).width,
        1.0f);
    widths.push_back(w);
    total += w;
  }
  float x = horizontal == 1   ? rect.x + (rect.width - total) / 2
            : horizontal == 2 ? rect.x + rect.width - total
                              : rect.x;
  r.PushClip(rect);
  for (size_t i = 0; i < text.size(); ++i) {
    r.DrawText(text.substr(i, 1), {x, rect.y, widths[i] + 1, rect.height}, color, size, bold, 0, 1,
               false, role, italic, true);
    x += widths[i];
  }
  r.PopClip();
}

std::vector<std::u16string> FitTextToWidth(std::u16string_view text, float maxWidth, float size,
                                           bool bold, TextKind role, bool translate) {
  if (!(maxWidth > 0)) return {std::u16string(text)};
  std::vector<std::u16string> lines;
  auto fits = [&](const std::u16string& s) {
    return maxWidth >= MeasureTextCached(s, size, bold, 1e6f, role, translate, false).width;
  };
  auto breakWord = [&](std::u16string_view word, std::u16string line) {
    for (char16_t c : word) {
      if (!line.empty() && !fits(line + c)) {
        lines.push_back(std::move(line));
        line.clear();
      }
      line += c;
    }
    return line;
  };
  std::u16string line;
  bool pendingSpace = false;
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c == u'\n') {
      lines.push_back(std::move(line));
      line.clear();
      pendingSpace = false;
      ++i;
      continue;
    }
    if (c == u' ' || c == u'\t') {
      if (!line.empty()) pendingSpace = true;
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && text[end] != u' ' && text[end] != u'\t' && text[end] != u'\n') {
      if (IsBreakAfter(text[end++])) break;
    }
    const std::u16string word(text.substr(i, end - i));
    i = end;
    if (line.empty()) {
      line = fits(word) ? word : breakWord(word, {});
    } else {
      std::u16string candidate = line;
      if (pendingSpace) candidate += u' ';
      candidate += word;
      if (fits(candidate)) {
        line = std::move(candidate);
      } else {
        lines.push_back(std::move(line));
        line = fits(word) ? word : breakWord(word, {});
      }
    }
    pendingSpace = false;
  }
  if (!line.empty() || lines.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace crl::ui
