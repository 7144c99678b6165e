#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/clipboard/clipboard_backend.h"
#include "platform/clipboard/in_process_clipboard.h"
#include "ui/window/x11_selection_reader.h"
#include "ui/window/x11_selection_server.h"

struct xcb_connection_t;

namespace crl::ui {

// The system clipboard over the CLIPBOARD selection of the window layer's connection. Copying
// takes the selection and keeps the formats here, answering other programs from them; pasting
// reads our own copy while we hold the selection (a conversion by ourselves would wait on the
// very thread that must answer it), and otherwise asks the owner, never longer than the
// timeouts. XFixes reports every change of owner, which moves the sequence number on.
//
// Every method of the clipboard interface may be called from any thread; Route runs on the
// thread that reads the connection's events, which must keep reading them for a paste on
// another thread to get its answer.
class X11Clipboard final : public platform::ClipboardBackend,
                           public std::enable_shared_from_this<X11Clipboard> {
 public:
  using Intern = std::function<uint32_t(const std::string& name)>;
  using Defer = std::function<void(void* event)>;
  // Made on the thread that reads the connection's events; `defer` queues events that are not
  // the clipboard's, read while that thread waits for an answer.
  static std::shared_ptr<X11Clipboard> Create(xcb_connection_t* connection, uint32_t root,
                                              Intern intern, Defer defer);
  X11Clipboard(const X11Clipboard&) = delete;
  X11Clipboard& operator=(const X11Clipboard&) = delete;

  std::uint32_t SequenceNumber() override;
  std::unique_ptr<platform::ClipboardReadSession> OpenForReading() override;
  // X programs offer no files that exist only inside them.
  platform::OpenedClipboardFileProvider OpenFileProvider() override;
  bool Publish(platform::ClipboardFormats formats) override;

  // Takes an event of the clipboard's conversations (requests for our copy, the loss of the
  // selection, changes of its owner, answers to our own requests); true when it was one.
  bool Route(void* event);
  // Ends every wait and every later call; returns once no call uses the connection any more.
  // The connection may then be closed.
  void Detach();

  void SetTimeouts(const SelectionTimeouts& timeouts);
  SelectionTimeouts Timeouts();
  // The hidden window that holds the selection while we own it.
  uint32_t OwnerWindow() const { return window_; }

 private:
  X11Clipboard(xcb_connection_t* connection, uint32_t root, Intern intern, Defer defer);
  class Session;
  // Counts a call that uses the connection; false once detached.
  bool Enter();
  void Leave();
  bool OwnsSelection();
  // Whether the targets of a paste carry one of our formats.
  bool Offers(std::string_view format, const std::set<uint32_t>& targets);
  // Converts the selection to the X target for one of our formats; empty when it is not given.
  platform::ClipboardBytes Read(std::string_view format, const std::set<uint32_t>& targets,
                                std::size_t limit);

  xcb_connection_t* connection_;
  Intern intern_;
  uint32_t window_ = 0;
  uint32_t clipboardAtom_ = 0;
  uint32_t targetsAtom_ = 0;
  uint8_t xfixesEvent_ = 0;  // 0 without XFixes: only our own changes are counted then
  X11SelectionReader reader_;
  X11SelectionServer server_;
  // Our own copy while we hold the selection, read back by our own pastes.
  platform::InProcessClipboard ownCopy_;
  std::atomic<std::uint32_t> sequence_{0};
  std::mutex mutex_;
  std::condition_variable idle_;
  SelectionTimeouts timeouts_;
  int users_ = 0;
  bool detached_ = false;
};

}  // namespace crl::ui
