#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace crl::platform {

using ClipboardBytes = std::vector<std::uint8_t>;

// Everything one copy puts on the clipboard, keyed by format name (a MIME type or an X target
// name such as "PNG"). Publishing replaces all formats at once.
using ClipboardFormats = std::map<std::string, ClipboardBytes, std::less<>>;

// The clipboard held open for reading. Closing it is destroying it.
class ClipboardReadSession {
 public:
  virtual ~ClipboardReadSession() = default;
  virtual bool HasFormat(std::string_view format) const = 0;
  // The whole data of the format, or empty when the format is missing, holds no bytes or holds
  // more than `limit` bytes (exactly `limit` bytes are accepted).
  virtual ClipboardBytes ReadFormat(std::string_view format, std::size_t limit) = 0;
  // True when the source program announces files that exist only inside it.
  virtual bool HasVirtualFiles() const = 0;
};

// One entry of a source program's list of virtual files.
struct ClipboardFileEntry {
  std::u16string name;
  bool isDirectory = false;
};

// The contents of one virtual file delivered piece by piece.
class ClipboardFileStream {
 public:
  virtual ~ClipboardFileStream() = default;
  // The next piece, of at most `maxBytes` bytes when the source behaves. Empty at the end;
  // none when the read failed.
  virtual std::optional<ClipboardBytes> ReadChunk(std::size_t maxBytes) = 0;
};

// The contents of one virtual file as its source delivers them: a whole block held in memory,
// or a stream. Neither set is a kind of delivery the reader does not know; it reads as empty.
struct ClipboardFileContents {
  std::shared_ptr<const ClipboardBytes> block;
  std::unique_ptr<ClipboardFileStream> stream;
};

// The source program's side of a paste of virtual files.
class ClipboardFileProvider {
 public:
  virtual ~ClipboardFileProvider() = default;
  // The announced entries in order, or none when the source cannot give its list.
  virtual std::optional<std::vector<ClipboardFileEntry>> Entries() = 0;
  // The contents of the entry at `index` (a position in Entries()), or none when the source
  // cannot give them.
  virtual std::optional<ClipboardFileContents> Contents(std::size_t index) = 0;
};

enum class ClipboardFileProviderStatus {
  Opened,
  // The machinery that reaches source programs could not be started.
  CannotOpen,
  // No source program offers virtual files any more.
  Unavailable,
};

struct OpenedClipboardFileProvider {
  ClipboardFileProviderStatus status = ClipboardFileProviderStatus::Unavailable;
  // Set exactly when status is Opened.
  std::unique_ptr<ClipboardFileProvider> provider;
};

// The system clipboard. The in-process store serves headless runs and tests; the X11 layer
// installs a backend over the CLIPBOARD selection. Every method may be called from any thread.
class ClipboardBackend {
 public:
  virtual ~ClipboardBackend() = default;
  // Changes with every change of the clipboard's contents, by any program.
  virtual std::uint32_t SequenceNumber() = 0;
  // Null when another party holds the clipboard and it cannot be read now.
  virtual std::unique_ptr<ClipboardReadSession> OpenForReading() = 0;
  // Reaches the program that announced virtual files. Used after the read session is closed.
  virtual OpenedClipboardFileProvider OpenFileProvider() = 0;
  // Replaces the clipboard's contents with `formats`; false when they could not be handed over.
  virtual bool Publish(ClipboardFormats formats) = 0;
};

// Installs the process-wide backend and returns the previous one so that callers (tests above
// all) can put it back. A null backend installs a new, empty in-process store.
std::shared_ptr<ClipboardBackend> SetClipboardBackend(std::shared_ptr<ClipboardBackend> backend);

// The installed backend; an in-process store until another one is installed.
std::shared_ptr<ClipboardBackend> CurrentClipboardBackend();

}  // namespace crl::platform
