#include "ui/window/xsettings.h"

#include <cstring>

namespace crl::ui {
namespace {

// A cursor over the property bytes in their byte order; every read checks the length.
class Reader {
 public:
  Reader(std::string_view bytes, bool bigEndian) : bytes_(bytes), big_(bigEndian) {}
  bool Skip(size_t n) {
    if (bytes_.size() - pos_ < n) return false;
    pos_ += n;
    return true;
  }
  bool U8(uint8_t& v) {
    if (pos_ >= bytes_.size()) return false;
    v = static_cast<uint8_t>(bytes_[pos_++]);
    return true;
  }
  bool U16(uint16_t& v) {
    uint8_t a, b;
    if (!U8(a) || !U8(b)) return false;
    v = big_ ? static_cast<uint16_t>((a << 8) | b) : static_cast<uint16_t>((b << 8) | a);
    return true;
  }
  bool U32(uint32_t& v) {
    uint16_t a, b;
    if (!U16(a) || !U16(b)) return false;
    v = big_ ? (static_cast<uint32_t>(a) << 16) | b : (static_cast<uint32_t>(b) << 16) | a;
    return true;
  }
  bool Text(size_t n, std::string& out) {
    if (bytes_.size() - pos_ < n) return false;
    out.assign(bytes_.substr(pos_, n));
    pos_ += n;
    return Skip((4 - n % 4) % 4);
  }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
  bool big_;
};

}  // namespace

std::optional<std::map<std::string, XSetting>> ParseXSettings(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  const auto order = static_cast<uint8_t>(bytes[0]);
  if (order > 1) return std::nullopt;
  Reader r(bytes, order == 1);
  uint32_t serial = 0, count = 0;
  if (!r.Skip(4) || !r.U32(serial) || !r.U32(count)) return std::nullopt;
  // Each setting takes at least 12 bytes: a count beyond that is damage, not a reason to loop.
  if (count > bytes.size() / 12) return std::nullopt;
  std::map<std::string, XSetting> out;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t type = 0;
    uint16_t nameLength = 0;
    uint32_t lastChange = 0;
    std::string name;
    if (!r.U8(type) || !r.Skip(1) || !r.U16(nameLength) || !r.Text(nameLength, name) ||
        !r.U32(lastChange)) {
      return std::nullopt;
    }
    XSetting s;
    if (type == 0) {
      uint32_t v;
      if (!r.U32(v)) return std::nullopt;
      s.type = XSetting::Type::kInt;
      s.number = static_cast<int32_t>(v);
    } else if (type == 1) {
      uint32_t length;
      if (!r.U32(length) || !r.Text(length, s.text)) return std::nullopt;
      s.type = XSetting::Type::kString;
    } else if (type == 2) {
      s.type = XSetting::Type::kColor;
      for (uint16_t& c : s.color) {
        if (!r.U16(c)) return std::nullopt;
      }
    } else {
      return std::nullopt;
    }
    out.emplace(std::move(name), std::move(s));
  }
  return out;
}

DesktopSettings DesktopSettingsFrom(const std::map<std::string, XSetting>& settings) {
  DesktopSettings d;
  auto number = [&](const char* name) -> std::optional<int32_t> {
    auto it = settings.find(name);
    if (it == settings.end() || it->second.type != XSetting::Type::kInt) return std::nullopt;
    return it->second.number;
  };
  if (auto v = number("Net/DoubleClickTime"); v && *v > 0 && *v < 5000) d.doubleClickMs = static_cast<uint32_t>(*v);
  if (auto v = number("Xft/DPI"); v && *v > 0) {
    const float dpi = static_cast<float>(*v) / 1024.0f;
    if (dpi >= 48 && dpi <= 960) d.dpi = dpi;
  }
  if (auto v = number("Gtk/EnableAnimations")) d.animations = *v != 0;
  return d;
}

}  // namespace crl::ui
