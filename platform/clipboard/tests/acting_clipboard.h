#pragma once

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clipboard/clipboard_backend.h"
#include "platform/clipboard/in_process_clipboard.h"

namespace crl::platform::test {

inline ClipboardBytes Bytes(std::string_view text) {
  return ClipboardBytes(text.begin(), text.end());
}

// How a scripted source program hands over one virtual file.
enum class Delivery {
  Block,
  Stream,
  // A delivery of a kind the reader does not know.
  UnknownKind,
  // The source cannot give the file.
  Refused,
  // The stream gives one chunk, then fails.
  FailingStream,
  // The stream reports a chunk larger than it was asked for.
  OversizedChunk,
};

struct ScriptedFile {
  ClipboardFileEntry entry;
  ClipboardBytes bytes;
  Delivery delivery = Delivery::Block;
};

class ScriptedStream final : public ClipboardFileStream {
 public:
  ScriptedStream(ClipboardBytes bytes, Delivery delivery)
      : bytes_(std::move(bytes)), delivery_(delivery) {}

  std::optional<ClipboardBytes> ReadChunk(std::size_t maxBytes) override {
    if (delivery_ == Delivery::OversizedChunk) return ClipboardBytes(maxBytes + 1, 0);
    if (delivery_ == Delivery::FailingStream && position_ > 0) return std::nullopt;
    const std::size_t size = std::min(maxBytes, bytes_.size() - position_);
    ClipboardBytes chunk(bytes_.begin() + position_, bytes_.begin() + position_ + size);
    position_ += size;
    return chunk;
  }

 private:
  ClipboardBytes bytes_;
  Delivery delivery_;
  std::size_t position_ = 0;
};

// A source program's virtual files as a test scripts them. No list at all when `files` is none.
class ScriptedFileProvider final : public ClipboardFileProvider {
 public:
  explicit ScriptedFileProvider(std::optional<std::vector<ScriptedFile>> files)
      : files_(std::move(files)) {}

  std::optional<std::vector<ClipboardFileEntry>> Entries() override {
    if (!files_) return std::nullopt;
    std::vector<ClipboardFileEntry> entries;
    for (const ScriptedFile& file : *files_)
      entries.push_back(file.entry);
    return entries;
  }

  std::optional<ClipboardFileContents> Contents(std::size_t index) override {
    requested.push_back(index);
    const ScriptedFile& file = files_->at(index);
    ClipboardFileContents contents;
    switch (file.delivery) {
      case Delivery::Block:
        contents.block = std::make_shared<const ClipboardBytes>(file.bytes);
        break;
      case Delivery::Refused:
        return std::nullopt;
      case Delivery::UnknownKind:
        break;
      default:
        contents.stream = std::make_unique<ScriptedStream>(file.bytes, file.delivery);
    }
    return contents;
  }

  std::vector<std::size_t> requested;

 private:
  std::optional<std::vector<ScriptedFile>> files_;
};

// The in-process store playing other programs' parts: holding the clipboard open, changing it in
// the middle of a paste, or serving virtual files its own way.
class ActingClipboard final : public ClipboardBackend {
 public:
  InProcessClipboard store;
  bool busy = false;
  bool refusePublish = false;
  // Runs before each format is read.
  std::function<void()> beforeRead;
  // When set, answers OpenFileProvider instead of the store.
  std::function<OpenedClipboardFileProvider()> fileProvider;
  int providerOpenings = 0;

  std::uint32_t SequenceNumber() override { return store.SequenceNumber(); }

  std::unique_ptr<ClipboardReadSession> OpenForReading() override {
    if (busy) return nullptr;
    return std::make_unique<Session>(store.OpenForReading(), beforeRead);
  }

  OpenedClipboardFileProvider OpenFileProvider() override {
    ++providerOpenings;
    return fileProvider ? fileProvider() : store.OpenFileProvider();
  }

  bool Publish(ClipboardFormats formats) override {
    return !refusePublish && store.Publish(std::move(formats));
  }

 private:
  class Session final : public ClipboardReadSession {
   public:
    Session(std::unique_ptr<ClipboardReadSession> inner, std::function<void()> beforeRead)
        : inner_(std::move(inner)), beforeRead_(std::move(beforeRead)) {}
    bool HasFormat(std::string_view format) const override { return inner_->HasFormat(format); }
    ClipboardBytes ReadFormat(std::string_view format, std::size_t limit) override {
      if (beforeRead_) beforeRead_();
      return inner_->ReadFormat(format, limit);
    }
    bool HasVirtualFiles() const override { return inner_->HasVirtualFiles(); }

   private:
    std::unique_ptr<ClipboardReadSession> inner_;
    std::function<void()> beforeRead_;
  };
};

}  // namespace crl::platform::test
