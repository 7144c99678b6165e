// Keys of the X server as our key codes (the Windows numbering), the text they type through the
// keymap and the compose tables, and their delivery to the windows.

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-compose.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/text/text_conversion.h"
#include "ui/window/x11_backend.h"
#include "ui/window/x11_keyboard.h"
#include "ui/window/x11_property.h"
#include "ui/window/x11_window.h"

namespace crl::ui {
namespace {

// Keys whose code does not depend on the layout, by keysym.
int32_t VirtualKeyOfKeysym(xkb_keysym_t s) {
  if (s >= XKB_KEY_F1 && s <= XKB_KEY_F24) return 0x70 + static_cast<int32_t>(s - XKB_KEY_F1);
  if (s >= XKB_KEY_KP_0 && s <= XKB_KEY_KP_9) return 0x60 + static_cast<int32_t>(s - XKB_KEY_KP_0);
  switch (s) {
    case XKB_KEY_BackSpace: return 0x08;
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab: return 0x09;
    case XKB_KEY_Return:
    case XKB_KEY_KP_Enter: return 0x0D;
    case XKB_KEY_Shift_L: return 0xA0;
    case XKB_KEY_Shift_R: return 0xA1;
    case XKB_KEY_Control_L: return 0xA2;
    case XKB_KEY_Control_R: return 0xA3;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
    case XKB_KEY_Meta_L:
    case XKB_KEY_Meta_R: return 0x12;
    case XKB_KEY_Pause: return 0x13;
    case XKB_KEY_Caps_Lock: return 0x14;
    case XKB_KEY_Escape: return 0x1B;
    case XKB_KEY_space:
    case XKB_KEY_KP_Space: return 0x20;
    case XKB_KEY_Prior:
    case XKB_KEY_KP_Prior: return 0x21;
    case XKB_KEY_Next:
    case XKB_KEY_KP_Next: return 0x22;
    case XKB_KEY_End:
    case XKB_KEY_KP_End: return 0x23;
    case XKB_KEY_Home:
    case XKB_KEY_KP_Home: return 0x24;
    case XKB_KEY_Left:
    case XKB_KEY_KP_Left: return 0x25;
    case XKB_KEY_Up:
    case XKB_KEY_KP_Up: return 0x26;
    case XKB_KEY_Right:
    case XKB_KEY_KP_Right: return 0x27;
    case XKB_KEY_Down:
    case XKB_KEY_KP_Down: return 0x28;
    case XKB_KEY_Print: return 0x2C;
    case XKB_KEY_Insert:
    case XKB_KEY_KP_Insert: return 0x2D;
    case XKB_KEY_Delete:
    case XKB_KEY_KP_Delete: return 0x2E;
    case XKB_KEY_Super_L: return 0x5B;
    case XKB_KEY_Super_R: return 0x5C;
    case XKB_KEY_Menu: return 0x5D;
    case XKB_KEY_KP_Multiply: return 0x6A;
    case XKB_KEY_KP_Add: return 0x6B;
    case XKB_KEY_KP_Subtract: return 0x6D;
    case XKB_KEY_KP_Decimal: return 0x6E;
    case XKB_KEY_KP_Divide: return 0x6F;
    case XKB_KEY_Num_Lock: return 0x90;
    case XKB_KEY_Scroll_Lock: return 0x91;
    case XKB_KEY_ISO_Level3_Shift: return 0xA5;  // AltGr: the right Alt, never Ctrl+Alt
    default: return 0;
  }
}

// Every other key by its position on a US keyboard (evdev key codes).
int32_t VirtualKeyOfPosition(uint32_t keycode) {
  static const char* const rows[] = {"1234567890", "QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static const uint32_t starts[] = {10, 24, 38, 52};
  for (int r = 0; r < 4; ++r) {
    const size_t len = std::strlen(rows[r]);
    if (keycode >= starts[r] && keycode < starts[r] + len) return rows[r][keycode - starts[r]];
  }
  switch (keycode) {
    case 20: return 0xBD;  // -
    case 21: return 0xBB;  // =
    case 34: return 0xDB;  // [
    case 35: return 0xDD;  // ]
    case 47: return 0xBA;  // ;
    case 48: return 0xDE;  // '
    case 49: return 0xC0;  // `
    case 51: return 0xDC;  // backslash
    case 59: return 0xBC;  // ,
    case 60: return 0xBE;  // .
    case 61: return 0xBF;  // /
    case 94: return 0xE2;  // the extra key of ISO keyboards
    default: return 0;
  }
}

}  // namespace

bool X11Backend::LoadKeymap() {
  // The keymap is compiled from the rules names the server publishes (what setxkbmap and the
  // desktop set), with the evdev key codes of Linux servers.
  const std::string names = ReadX11Property(connection_, root_, Atom("_XKB_RULES_NAMES"), XCB_ATOM_STRING);
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t i = 0; i <= names.size(); ++i) {
    if (i == names.size() || names[i] == '\0') {
      parts.push_back(names.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.resize(5);
  auto field = [&](size_t i) { return parts[i].empty() ? nullptr : parts[i].c_str(); };
  const xkb_rule_names rules{field(0), field(1), field(2), field(3), field(4)};
  xkb_keymap* map = xkb_keymap_new_from_names(xkbContext_, &rules, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (!map) return false;
  xkb_state* state = xkb_state_new(map);
  if (!state) {
    xkb_keymap_unref(map);
    return false;
  }
  if (state_) xkb_state_unref(state_);
  if (keymap_) xkb_keymap_unref(keymap_);
  keymap_ = map;
  state_ = state;
  return true;
}

void X11Backend::LoadComposeTable() {
  // The locale as the C library would pick it for character types; a C locale gets the UTF-8
  // table of English, and a locale without a table does too.
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  if (locale) {
    composeTable_ =
        xkb_compose_table_new_from_locale(xkbContext_, locale, XKB_COMPOSE_COMPILE_NO_FLAGS);
  }
  if (!composeTable_) {
    composeTable_ =
        xkb_compose_table_new_from_locale(xkbContext_, "C", XKB_COMPOSE_COMPILE_NO_FLAGS);
  }
  if (composeTable_) compose_ = xkb_compose_state_new(composeTable_, XKB_COMPOSE_STATE_NO_FLAGS);
}

std::string X11Backend::TextOfKeyPress(uint32_t keycode) {
  char utf8[64];
  if (compose_) {
    xkb_compose_state_feed(compose_, xkb_state_key_get_one_sym(state_, keycode));
    switch (xkb_compose_state_get_status(compose_)) {
      case XKB_COMPOSE_COMPOSING:
        return {};
      case XKB_COMPOSE_COMPOSED: {
        const int len = xkb_compose_state_get_utf8(compose_, utf8, sizeof utf8);
        xkb_compose_state_reset(compose_);
        return len > 0
                   ? std::string(utf8, std::min<size_t>(static_cast<size_t>(len), sizeof utf8 - 1))
                   : std::string();
      }
      case XKB_COMPOSE_CANCELLED:
        // A sequence with no result types nothing, as other programs on the desktop do.
        xkb_compose_state_reset(compose_);
        return {};
      case XKB_COMPOSE_NOTHING:
        break;
    }
  }
  const int len = xkb_state_key_get_utf8(state_, keycode, utf8, sizeof utf8);
  return len > 0 ? std::string(utf8, std::min<size_t>(static_cast<size_t>(len), sizeof utf8 - 1))
                 : std::string();
}

KeyMod ModifiersAfter(uint16_t state, int32_t key, bool down) {
  KeyMod m = 0;
  if (state & XCB_MOD_MASK_CONTROL) m |= kModCtrl;
  if (state & XCB_MOD_MASK_SHIFT) m |= kModShift;
  if (state & XCB_MOD_MASK_1) m |= kModAlt;
  // The event's state is the one before the key: the pressed modifier counts already.
  KeyMod self = 0;
  if (key == 0x11 || key == 0xA2 || key == 0xA3) self = kModCtrl;
  if (key == 0x10 || key == 0xA0 || key == 0xA1) self = kModShift;
  if (key == 0x12) self = kModAlt;
  return down ? (m | self) : (m & ~self);
}

int32_t X11Backend::KeyCodeToVirtualKey(uint32_t keycode) const {
  const xkb_keysym_t* syms = nullptr;
  const xkb_layout_index_t layout = xkb_state_key_get_layout(state_, keycode);
  const int n = xkb_keymap_key_get_syms_by_level(keymap_, keycode,
                                                 layout == XKB_LAYOUT_INVALID ? 0 : layout, 0, &syms);
  const xkb_keysym_t base = n > 0 ? syms[0] : XKB_KEY_NoSymbol;
  // Letters and digits follow the layout; every other key keeps its US position.
  if (base >= XKB_KEY_a && base <= XKB_KEY_z) return 'A' + static_cast<int32_t>(base - XKB_KEY_a);
  if (base >= XKB_KEY_A && base <= XKB_KEY_Z) return 'A' + static_cast<int32_t>(base - XKB_KEY_A);
  if (base >= XKB_KEY_0 && base <= XKB_KEY_9) return '0' + static_cast<int32_t>(base - XKB_KEY_0);
  if (const int32_t vk = VirtualKeyOfKeysym(base)) return vk;
  return VirtualKeyOfPosition(keycode);
}

void X11Backend::DeliverKey(void* raw) {
  const uint8_t type = static_cast<xcb_generic_event_t*>(raw)->response_type & 0x7F;
  auto* e = reinterpret_cast<xcb_key_press_event_t*>(raw);
  X11Window* w = OurWindow(e->event);
  const bool down = type == XCB_KEY_PRESS;
  const bool repeat = down && keysDown_.count(e->detail) > 0;
  if (down) keysDown_.insert(e->detail);
  else keysDown_.erase(e->detail);
  if (!w) return;
  if (down) lastUserTime_ = e->time;
  // The keyboard state of the event itself (modifier bits and group), so characters come
  // out as the server saw them.
  xkb_state_update_mask(state_, e->state & 0xFF, 0, 0, 0, 0, (e->state >> 13) & 3);
  NativeEvent ev;
  ev.message = down ? kMsgKeyDown : kMsgKeyUp;
  ev.key = KeyCodeToVirtualKey(e->detail);
  ev.modifiers = ModifiersAfter(e->state, ev.key, down);
  ev.altGr = (e->state & XCB_MOD_MASK_5) != 0 || ev.key == 0xA5;
  ev.repeat = repeat;
  ev.timeMs = e->time;
  if ((ev.modifiers & kModAlt) && !(ev.modifiers & kModCtrl)) {
    ev.message = down ? kMsgSysKeyDown : kMsgSysKeyUp;
  }
  w->Send(ev);
  if (down && OurWindow(e->event)) {
    const std::string text = TextOfKeyPress(e->detail);
    if (!text.empty()) {
      // One character event per UTF-16 unit.
      for (char16_t unit : platform::WidenText(text)) {
        NativeEvent ch;
        ch.message = kMsgChar;
        ch.character = unit;
        ch.modifiers = ev.modifiers;
        ch.timeMs = e->time;
        w->Send(ch);
      }
    }
  }
}
}  // namespace crl::ui
