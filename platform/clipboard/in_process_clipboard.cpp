#include "platform/clipboard/in_process_clipboard.h"

#include <utility>

namespace crl::platform {
namespace {

class SnapshotSession final : public ClipboardReadSession {
 public:
  explicit SnapshotSession(std::shared_ptr<const ClipboardContents> contents)
      : contents_(std::move(contents)) {}

  bool HasFormat(std::string_view format) const override {
    return contents_->formats.find(format) != contents_->formats.end();
  }

  ClipboardBytes ReadFormat(std::string_view format, std::size_t limit) override {
    const auto found = contents_->formats.find(format);
    if (found == contents_->formats.end() || found->second.size() > limit) return {};
    return found->second;
  }

  bool HasVirtualFiles() const override { return contents_->virtualFiles.has_value(); }

 private:
  std::shared_ptr<const ClipboardContents> contents_;
};

class SnapshotFileProvider final : public ClipboardFileProvider {
 public:
  explicit SnapshotFileProvider(std::shared_ptr<const ClipboardContents> contents)
      : contents_(std::move(contents)) {}

  std::optional<std::vector<ClipboardFileEntry>> Entries() override {
    std::vector<ClipboardFileEntry> entries;
    entries.reserve(contents_->virtualFiles->size());
    for (const ClipboardVirtualFile& file : *contents_->virtualFiles) {
      entries.push_back({file.name, file.isDirectory});
    }
    return entries;
  }

  std::optional<ClipboardFileContents> Contents(std::size_t index) override {
    if (index >= contents_->virtualFiles->size()) return std::nullopt;
    ClipboardFileContents delivered;
    // Shares the snapshot instead of copying: the block may be hundreds of megabytes.
    delivered.block =
        std::shared_ptr<const ClipboardBytes>(contents_, &(*contents_->virtualFiles)[index].bytes);
    return delivered;
  }

 private:
  std::shared_ptr<const ClipboardContents> contents_;
};

}  // namespace

void InProcessClipboard::SetContents(ClipboardContents contents) {
  auto replacement = std::make_shared<const ClipboardContents>(std::move(contents));
  std::lock_guard lock(mutex_);
  contents_ = std::move(replacement);
  // Moved on only after the swap: a reader that saw the old number and then opened the new
  // contents notices the change when it compares the number again.
  sequence_.fetch_add(1);
}

std::shared_ptr<const ClipboardContents> InProcessClipboard::Contents() const {
  std::lock_guard lock(mutex_);
  return contents_;
}

std::uint32_t InProcessClipboard::SequenceNumber() {
  return sequence_.load();
}

std::unique_ptr<ClipboardReadSession> InProcessClipboard::OpenForReading() {
  return std::make_unique<SnapshotSession>(Contents());
}

OpenedClipboardFileProvider InProcessClipboard::OpenFileProvider() {
  auto contents = Contents();
  if (!contents->virtualFiles) return {ClipboardFileProviderStatus::Unavailable, nullptr};
  return {ClipboardFileProviderStatus::Opened,
          std::make_unique<SnapshotFileProvider>(std::move(contents))};
}

bool InProcessClipboard::Publish(ClipboardFormats formats) {
  SetContents({std::move(formats), std::nullopt});
  return true;
}

}  // namespace crl::platform
