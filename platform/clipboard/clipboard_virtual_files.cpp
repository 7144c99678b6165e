// Files that exist only inside the program that copied them, read one by one from that program
// within one memory budget for the whole paste.

#include <string>
#include <utility>

#include "platform/clipboard/clipboard.h"
#include "platform/clipboard/clipboard_file_name.h"

namespace crl::platform::clipboard_detail {
namespace {

constexpr std::u16string_view kCannotOpen = u"The clipboard file provider could not be opened.";
constexpr std::u16string_view kUnavailable = u"The clipboard file provider is unavailable.";
constexpr std::u16string_view kNoList =
    u"The source program could not provide its clipboard file list.";
constexpr std::u16string_view kBadList =
    u"The clipboard file list is invalid or contains more than 32 items.";
constexpr std::u16string_view kBadName = u"A clipboard file has an invalid name.";
constexpr std::u16string_view kNoFile = u"The source program could not provide its clipboard file.";
constexpr std::u16string_view kStreamFailed =
    u"The clipboard file could not be read or exceeds the 512 MB paste limit.";
constexpr std::u16string_view kEmptyOrTooLarge =
    u"The clipboard file is empty or exceeds the 512 MB paste limit.";

// Names longer than this many UTF-16 units do not fit the name field that sources fill.
constexpr std::size_t kMaximumNameUnits = 259;

// The contents, or empty with `error` set when the stream fails or runs past the budget.
ClipboardBytes ReadStream(ClipboardFileStream& stream, const PasteLimits& limits,
                          std::size_t budget, std::u16string& error) {
  ClipboardBytes bytes;
  while (true) {
    std::optional<ClipboardBytes> chunk = stream.ReadChunk(limits.streamChunkBytes);
    if (chunk && chunk->empty()) return bytes;
    if (!chunk || chunk->size() > limits.streamChunkBytes ||
        chunk->size() > budget - bytes.size()) {
      error = kStreamFailed;
      return {};
    }
    bytes.insert(bytes.end(), chunk->begin(), chunk->end());
  }
}

ClipboardBytes ReadContents(ClipboardFileContents& contents, const PasteLimits& limits,
                            std::size_t budget, std::u16string& error) {
  if (contents.block) {
    // A block over the budget reads as empty, like any block over its limit.
    if (contents.block->size() > budget) return {};
    return *contents.block;
  }
  if (contents.stream) return ReadStream(*contents.stream, limits, budget, error);
  return {};
}

void ReadEntries(ClipboardFileProvider& provider, const PasteLimits& limits,
                 ClipboardMedia& record) {
  const std::optional<std::vector<ClipboardFileEntry>> entries = provider.Entries();
  if (!entries) {
    record.error = kNoList;
    return;
  }
  if (entries->empty() || entries->size() > limits.maxVirtualFiles) {
    record.error = kBadList;
    return;
  }

  std::size_t budget = limits.virtualFileBudget;
  for (std::size_t index = 0; index < entries->size(); ++index) {
    const ClipboardFileEntry& entry = (*entries)[index];
    if (entry.isDirectory) continue;

    std::u16string_view name = entry.name;
    name = name.substr(0, name.find(u'\0'));
    if (name.empty() || name.size() > kMaximumNameUnits) {
      record.error = kBadName;
      return;
    }

    std::optional<ClipboardFileContents> contents = provider.Contents(index);
    if (!contents) {
      record.error = kNoFile;
      return;
    }
    ClipboardBytes bytes = ReadContents(*contents, limits, budget, record.error);
    if (bytes.empty()) {
      if (record.error.empty()) record.error = kEmptyOrTooLarge;
      return;
    }
    budget -= bytes.size();
    record.media.push_back({SafeClipboardFileName(name), std::string(), std::move(bytes)});
  }
}

}  // namespace

void ReadVirtualClipboardFiles(ClipboardBackend& backend, const PasteLimits& limits,
                               ClipboardMedia& record) {
  OpenedClipboardFileProvider opened = backend.OpenFileProvider();
  if (opened.status == ClipboardFileProviderStatus::CannotOpen) {
    record.error = kCannotOpen;
    return;
  }
  if (opened.status != ClipboardFileProviderStatus::Opened || !opened.provider) {
    record.error = kUnavailable;
    return;
  }
  ReadEntries(*opened.provider, limits, record);
  if (!record.error.empty()) record.media.clear();
}

}  // namespace crl::platform::clipboard_detail
