#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/clipboard/clipboard_backend.h"

namespace crl::platform {

// A file that exists only inside the program that copied it.
struct ClipboardVirtualFile {
  std::u16string name;
  bool isDirectory = false;
  ClipboardBytes bytes;
};

struct ClipboardContents {
  ClipboardFormats formats;
  // Set when a list of virtual files is announced, even an empty one.
  std::optional<std::vector<ClipboardVirtualFile>> virtualFiles;
};

// The clipboard of a process without a display, and of tests, which fill it with whatever
// another program might have copied. Readers get the contents as they stood when they opened it:
// a change made meanwhile shows only in the sequence number, as with a clipboard shared with
// other programs. It is never busy.
class InProcessClipboard final : public ClipboardBackend {
 public:
  // Replaces the contents and moves the sequence number on by one.
  void SetContents(ClipboardContents contents);
  std::shared_ptr<const ClipboardContents> Contents() const;

  std::uint32_t SequenceNumber() override;
  std::unique_ptr<ClipboardReadSession> OpenForReading() override;
  OpenedClipboardFileProvider OpenFileProvider() override;
  bool Publish(ClipboardFormats formats) override;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const ClipboardContents> contents_ = std::make_shared<ClipboardContents>();
  std::atomic<std::uint32_t> sequence_{0};
};

}  // namespace crl::platform
