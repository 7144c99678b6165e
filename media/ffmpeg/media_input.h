#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

extern "C" {
struct AVFormatContext;
struct AVIOContext;
struct AVDictionary;
struct AVIOInterruptCB;
}

namespace rhv::media {

using MediaBytes = std::vector<std::uint8_t>;
using SharedMediaBytes = std::shared_ptr<const MediaBytes>;

// Media reads go only to local regular files that we open ourselves: a media path never reaches
// FFmpeg's own protocols, so a project or a playlist cannot make the editor fetch a URL, read a
// device or block on a FIFO.

// Installs the hooks through which the demuxer opens further files while reading one (image
// sequences, references inside a container): each is opened as a local regular file the same way
// as the main file; URLs, writes and anything but a regular file are refused. A null context is
// ignored. Call it after setting the context's interrupt callback, before opening.
void InstallFileInput(AVFormatContext* context);

// Where a URL that the demuxer names points: a local path after "file:" (any letter case) is
// removed, or empty when the URL has a scheme of its own. Exposed for its tests.
std::string LocalPathOfUrl(const std::string& url);

// An I/O context over a local regular file, reading through a 32 KiB buffer. The file is checked
// before and after opening (O_NONBLOCK, so a FIFO put in its place cannot block) and refused
// unless it is a regular file. `interrupt` (may be null) is copied; when it answers non-zero,
// reads and seeks fail with AVERROR_EXIT. Null on failure, with the FFmpeg error code in `error`.
AVIOContext* OpenFileIo(const std::filesystem::path& path, const AVIOInterruptCB* interrupt,
                        int* error);

// An I/O context over bytes in memory (kept alive by the context), reading through a buffer of
// `bufferSize` bytes. `interrupt` as above. Null when FFmpeg cannot allocate it; `bufferFailed`
// (may be null) then tells whether the buffer or the context itself failed.
AVIOContext* OpenMemoryIo(SharedMediaBytes bytes, int bufferSize, const AVIOInterruptCB* interrupt,
                          bool* bufferFailed = nullptr);

// Frees an I/O context made by OpenFileIo or OpenMemoryIo (buffer, context, file) and nulls it.
void FreeMediaIo(AVIOContext** io);

// Opens the format context over an I/O context of ours: sets it as the context's pb with
// AVFMT_FLAG_CUSTOM_IO, probes the format with `name` (used only to name the input), refuses a
// demuxer the editor does not read with kUnreadableMediaError (readable_media.h), and calls
// avformat_open_input with that demuxer and the readable demuxers and decoders as FFmpeg's
// "format_whitelist" and "codec_whitelist" (added to `options`, which may be null). On failure
// the format context is freed and nulled, and the I/O context is freed too.
int OpenFormatInput(AVFormatContext** context, AVIOContext* io, const std::string& name,
                    AVDictionary** options);

// avformat_close_input, then frees our own I/O context that FFmpeg does not free.
void CloseFormatInput(AVFormatContext** context);

// Opens a local file for a format context whose interrupt callback is already set: installs the
// nested-open hooks, opens the file (OpenFileIo) and the demuxer (OpenFormatInput) with
// "protocol_whitelist" "file" added to `options`. On failure the format context is freed and the
// FFmpeg code returned.
int OpenMediaFile(AVFormatContext** context, const std::filesystem::path& path,
                  AVDictionary** options);

// The same over bytes in memory, with a read buffer of `bufferSize` bytes.
int OpenMediaBytes(AVFormatContext** context, SharedMediaBytes bytes, int bufferSize,
                   const std::string& name, AVDictionary** options);

// Read and seek over bytes in memory with the contracts of avio_alloc_context; exposed so their
// edges are tested directly.
struct MemoryReader {
  SharedMediaBytes bytes;
  std::int64_t position = 0;
  std::function<bool()> interrupted;  // true stops with AVERROR_EXIT; may be empty
};
int MemoryInputRead(void* reader, std::uint8_t* buffer, int size);
std::int64_t MemoryInputSeek(void* reader, std::int64_t offset, int whence);

}  // namespace rhv::media

namespace rhv::media {

// Hands decoders a whole source file already held in memory, when it has one; the source file
// byte cache is one. An empty answer tells the decoder to read the file itself.
class SourceBytesProvider {
 public:
  virtual ~SourceBytesProvider() = default;
  virtual SharedMediaBytes Take(std::u16string_view path) = 0;
};

// Hands the same bytes whatever the path: input that exists only in memory.
class FixedSourceBytes final : public SourceBytesProvider {
 public:
  explicit FixedSourceBytes(SharedMediaBytes bytes) : bytes_(std::move(bytes)) {}
  SharedMediaBytes Take(std::u16string_view) override { return bytes_; }

 private:
  SharedMediaBytes bytes_;
};

}  // namespace rhv::media
