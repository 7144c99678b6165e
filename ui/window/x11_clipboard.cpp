#include "ui/window/x11_clipboard.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/clipboard/clipboard_formats.h"

namespace crl::ui {
namespace {

// X targets that may carry one of our formats, in order of preference. Programs publish UTF-8
// text as UTF8_STRING or under its MIME name; STRING (Latin-1) is what the oldest still give.
std::vector<std::string> TargetsFor(std::string_view format) {
  if (format == platform::kUtf8TextFormat) {
    return {"UTF8_STRING", std::string(platform::kUtf8TextFormat), "STRING"};
  }
  return {std::string(format)};
}

platform::ClipboardBytes Latin1ToUtf8(const std::vector<uint8_t>& latin1) {
  platform::ClipboardBytes utf8;
  utf8.reserve(latin1.size());
  for (const uint8_t c : latin1) {
    if (c < 0x80) {
      utf8.push_back(c);
    } else {
      utf8.push_back(static_cast<uint8_t>(0xC0 | (c >> 6)));
      utf8.push_back(static_cast<uint8_t>(0x80 | (c & 0x3F)));
    }
  }
  return utf8;
}

// Lists of targets are short; more than this is not a list of targets.
constexpr std::size_t kTargetsLimit = 64 * 1024;

}  // namespace

// A paste's view of another program's clipboard: the targets it offered when the paste began.
class X11Clipboard::Session final : public platform::ClipboardReadSession {
 public:
  Session(std::shared_ptr<X11Clipboard> clipboard, std::set<uint32_t> targets)
      : clipboard_(std::move(clipboard)), targets_(std::move(targets)) {}

  bool HasFormat(std::string_view format) const override {
    return clipboard_->Offers(format, targets_);
  }
  platform::ClipboardBytes ReadFormat(std::string_view format, std::size_t limit) override {
    return clipboard_->Read(format, targets_, limit);
  }
  bool HasVirtualFiles() const override { return false; }

 private:
  std::shared_ptr<X11Clipboard> clipboard_;
  std::set<uint32_t> targets_;
};

std::shared_ptr<X11Clipboard> X11Clipboard::Create(xcb_connection_t* connection, uint32_t root,
                                                   Intern intern, Defer defer) {
  return std::shared_ptr<X11Clipboard>(
      new X11Clipboard(connection, root, std::move(intern), std::move(defer)));
}

X11Clipboard::X11Clipboard(xcb_connection_t* connection, uint32_t root, Intern intern, Defer defer)
    : connection_(connection),
      intern_(std::move(intern)),
      window_(xcb_generate_id(connection)),
      clipboardAtom_(intern_("CLIPBOARD")),
      targetsAtom_(intern_("TARGETS")),
      reader_(
          connection, root, intern_("CRL_SELECTION"), intern_("INCR"),
          [this](void* event) { return Route(event); }, std::move(defer)),
      server_(connection, intern_) {
  // Never mapped: it only holds the selection.
  const uint32_t overrideRedirect = 1;
  xcb_create_window(connection_, 0, window_, root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                    XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
  const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(connection_, &xcb_xfixes_id);
  if (xfixes && xfixes->present) {
    // XFixes wants its version asked before anything else is.
    std::free(xcb_xfixes_query_version_reply(connection_,
                                             xcb_xfixes_query_version(connection_, 5, 0), nullptr));
    xcb_xfixes_select_selection_input(connection_, window_, clipboardAtom_,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xfixesEvent_ = xfixes->first_event;
  }
  xcb_flush(connection_);
}

bool X11Clipboard::Enter() {
  std::lock_guard lock(mutex_);
  if (detached_) return false;
  ++users_;
  return true;
}

void X11Clipboard::Leave() {
  std::lock_guard lock(mutex_);
  if (--users_ == 0) idle_.notify_all();
}

void X11Clipboard::Detach() {
  {
    std::lock_guard lock(mutex_);
    detached_ = true;
  }
  reader_.Close();
  server_.Withdraw();
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return users_ == 0; });
}

void X11Clipboard::SetTimeouts(const SelectionTimeouts& timeouts) {
  std::lock_guard lock(mutex_);
  timeouts_ = timeouts;
}

SelectionTimeouts X11Clipboard::Timeouts() {
  std::lock_guard lock(mutex_);
  return timeouts_;
}

std::uint32_t X11Clipboard::SequenceNumber() {
  // Changes of owner the server reported before now count, even when their events are still on
  // their way: a paste must not take them for changes made while it read.
  if (Enter()) {
    reader_.CatchUp(Timeouts().answer);
    Leave();
  }
  return sequence_.load();
}

bool X11Clipboard::OwnsSelection() {
  xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
      connection_, xcb_get_selection_owner(connection_, clipboardAtom_), nullptr);
  const bool ours = reply && reply->owner == window_;
  std::free(reply);
  return ours;
}

std::unique_ptr<platform::ClipboardReadSession> X11Clipboard::OpenForReading() {
  if (!Enter()) return nullptr;
  std::unique_ptr<platform::ClipboardReadSession> session;
  if (OwnsSelection()) {
    session = ownCopy_.OpenForReading();
  } else {
    const SelectionRead read =
        reader_.Convert(clipboardAtom_, targetsAtom_, kTargetsLimit, Timeouts());
    std::set<uint32_t> targets;
    // Some owners give the list the type TARGETS instead of ATOM.
    if (read.outcome == SelectionRead::Outcome::kRead &&
        (read.type == XCB_ATOM_ATOM || read.type == targetsAtom_)) {
      for (std::size_t at = 0; at + 4 <= read.bytes.size(); at += 4) {
        uint32_t atom = 0;
        std::memcpy(&atom, read.bytes.data() + at, sizeof atom);
        targets.insert(atom);
      }
    }
    // A silent owner leaves the clipboard busy; one that refuses, or no owner at all, leaves
    // nothing to paste.
    if (read.outcome != SelectionRead::Outcome::kTimedOut &&
        read.outcome != SelectionRead::Outcome::kFailed) {
      session = std::make_unique<Session>(shared_from_this(), std::move(targets));
    }
  }
  Leave();
  return session;
}

bool X11Clipboard::Offers(std::string_view format, const std::set<uint32_t>& targets) {
  if (!Enter()) return false;
  bool offered = false;
  for (const std::string& target : TargetsFor(format))
    offered |= targets.count(intern_(target)) > 0;
  Leave();
  return offered;
}

platform::ClipboardBytes X11Clipboard::Read(std::string_view format,
                                            const std::set<uint32_t>& targets, std::size_t limit) {
  if (!Enter()) return {};
  platform::ClipboardBytes bytes;
  for (const std::string& target : TargetsFor(format)) {
    const uint32_t atom = intern_(target);
    if (!targets.count(atom)) continue;
    SelectionRead read = reader_.Convert(clipboardAtom_, atom, limit, Timeouts());
    if (read.outcome == SelectionRead::Outcome::kRefused) continue;
    if (read.outcome == SelectionRead::Outcome::kRead) {
      bytes = target == "STRING" ? Latin1ToUtf8(read.bytes) : std::move(read.bytes);
      if (bytes.size() > limit) bytes.clear();
    }
    break;
  }
  Leave();
  return bytes;
}

platform::OpenedClipboardFileProvider X11Clipboard::OpenFileProvider() {
  return {platform::ClipboardFileProviderStatus::Unavailable, nullptr};
}

bool X11Clipboard::Publish(platform::ClipboardFormats formats) {
  if (!Enter()) return false;
  // The selection is taken at the server's time, never at "the current time" (ICCCM), so that
  // a request made before the change is not answered with the new contents.
  const uint32_t time = reader_.ServerTime(Timeouts().answer);
  bool owned = false;
  if (time != 0) {
    ownCopy_.SetContents({std::move(formats), std::nullopt});
    const std::shared_ptr<const platform::ClipboardContents> contents = ownCopy_.Contents();
    server_.Offer(std::shared_ptr<const platform::ClipboardFormats>(contents, &contents->formats),
                  time);
    xcb_set_selection_owner(connection_, window_, clipboardAtom_, time);
    owned = OwnsSelection();
    if (owned) {
      sequence_.fetch_add(1);
    } else {
      server_.Withdraw();
      ownCopy_.SetContents({});
    }
  }
  Leave();
  return owned;
}

bool X11Clipboard::Route(void* raw) {
  if (reader_.Accept(raw)) return true;
  const auto* generic = static_cast<const xcb_generic_event_t*>(raw);
  const uint8_t type = generic->response_type & 0x7F;
  if (xfixesEvent_ != 0 && type == xfixesEvent_ + XCB_XFIXES_SELECTION_NOTIFY) {
    const auto* e = static_cast<const xcb_xfixes_selection_notify_event_t*>(raw);
    if (e->window != window_) return false;
    if (e->selection == clipboardAtom_) sequence_.fetch_add(1);
    return true;
  }
  switch (type) {
    case XCB_SELECTION_REQUEST: {
      const auto* e = static_cast<const xcb_selection_request_event_t*>(raw);
      if (e->owner != window_) return false;
      server_.Answer(e, Timeouts().piece);
      return true;
    }
    case XCB_SELECTION_CLEAR: {
      const auto* e = static_cast<const xcb_selection_clear_event_t*>(raw);
      if (e->owner != window_) return false;
      // A loss older than our latest copy was overtaken by it.
      if (e->selection == clipboardAtom_ && X11TimeNotBefore(e->time, server_.OfferTime())) {
        server_.Withdraw();
        ownCopy_.SetContents({});
        sequence_.fetch_add(1);
      }
      return true;
    }
    case XCB_PROPERTY_NOTIFY:
      return server_.Continue(static_cast<const xcb_property_notify_event_t*>(raw),
                              Timeouts().piece);
    default:
      return false;
  }
}

}  // namespace crl::ui
