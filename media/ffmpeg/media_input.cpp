#include "media/ffmpeg/media_input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "media/ffmpeg/readable_media.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/dict.h>
#include <libavutil/mem.h>
}

namespace rhv::media {
namespace {

constexpr int kFileBufferBytes = 32768;

struct IoState {
  virtual ~IoState() = default;
  AVIOInterruptCB interrupt{nullptr, nullptr};
  bool Interrupted() const {
    return interrupt.callback != nullptr && interrupt.callback(interrupt.opaque) != 0;
  }
};

struct FileIoState final : IoState {
  int fd = -1;
  ~FileIoState() override {
    if (fd >= 0) ::close(fd);
  }
};

struct MemoryIoState final : IoState {
  MemoryReader reader;
};

int FileRead(void* opaque, std::uint8_t* buffer, int size) {
  auto* state = static_cast<FileIoState*>(opaque);
  if (state == nullptr) return AVERROR(EINVAL);
  if (state->Interrupted()) return AVERROR_EXIT;
  if (size <= 0) return 0;
  for (;;) {
    const ssize_t got = ::read(state->fd, buffer, static_cast<size_t>(size));
    if (got > 0) return static_cast<int>(got);
    if (got == 0) return AVERROR_EOF;
    if (errno != EINTR) return AVERROR(EIO);
  }
}

std::int64_t FileSeek(void* opaque, std::int64_t offset, int whence) {
  auto* state = static_cast<FileIoState*>(opaque);
  if (state == nullptr) return AVERROR(EINVAL);
  if (state->Interrupted()) return AVERROR_EXIT;
  if (whence == AVSEEK_SIZE) {
    struct stat info {};
    if (::fstat(state->fd, &info) != 0) return AVERROR(EIO);
    return info.st_size;
  }
  whence &= ~AVSEEK_FORCE;
  if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return AVERROR(EINVAL);
  const off_t moved = ::lseek(state->fd, offset, whence);
  if (moved < 0) return AVERROR(EIO);
  return moved;
}

int MemoryRead(void* opaque, std::uint8_t* buffer, int size) {
  auto* state = static_cast<MemoryIoState*>(opaque);
  if (state == nullptr) return AVERROR(EINVAL);
  if (state->Interrupted()) return AVERROR_EXIT;
  return MemoryInputRead(&state->reader, buffer, size);
}

std::int64_t MemorySeek(void* opaque, std::int64_t offset, int whence) {
  auto* state = static_cast<MemoryIoState*>(opaque);
  if (state == nullptr) return AVERROR(EINVAL);
  if (state->Interrupted()) return AVERROR_EXIT;
  return MemoryInputSeek(&state->reader, offset, whence);
}

bool IsOurIo(const AVIOContext* io) {
  return io != nullptr && (io->read_packet == FileRead || io->read_packet == MemoryRead);
}

// A regular file, or a code that says why not. Folders, devices, FIFOs and sockets are refused:
// a device or a FIFO would block the reader or do something other than read a file.
int CheckRegular(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return 0;
  if (S_ISDIR(info.st_mode)) return AVERROR(EISDIR);
  return AVERROR(EINVAL);
}

int NestedOpen(AVFormatContext* context, AVIOContext** io, const char* url, int flags,
               AVDictionary** /*options*/) {
  if (io == nullptr || url == nullptr) return AVERROR(EINVAL);
  *io = nullptr;
  // Media input only reads: a demuxer has no business writing files.
  if ((flags & AVIO_FLAG_WRITE) != 0) return AVERROR(EPERM);
  const std::string path = LocalPathOfUrl(url);
  if (path.empty()) return AVERROR(EPERM);
  int error = 0;
  *io = OpenFileIo(std::filesystem::path(path),
                   context != nullptr ? &context->interrupt_callback : nullptr, &error);
  return *io != nullptr ? 0 : error;
}

int NestedClose(AVFormatContext* /*context*/, AVIOContext* io) {
  if (io == nullptr) return 0;
  if (IsOurIo(io)) {
    FreeMediaIo(&io);
    return 0;
  }
  return avio_close(io);
}

bool HasScheme(const std::string& url) {
  // FFmpeg reads the text before the first ':' as a protocol name when it is made of these
  // characters only; a path with a '/' before the ':' is a file.
  const size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  for (size_t i = 0; i < colon; ++i) {
    const unsigned char c = static_cast<unsigned char>(url[i]);
    const bool schemeChar = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!schemeChar) return false;
  }
  return true;
}

}  // namespace

std::string LocalPathOfUrl(const std::string& url) {
  std::string rest = url;
  if (rest.size() >= 5 && strncasecmp(rest.c_str(), "file:", 5) == 0) rest = rest.substr(5);
  if (rest.empty() || HasScheme(rest)) return {};
  return rest;
}

void InstallFileInput(AVFormatContext* context) {
  if (context == nullptr) return;
  context->io_open = NestedOpen;
  context->io_close2 = NestedClose;
}

AVIOContext* OpenFileIo(const std::filesystem::path& path, const AVIOInterruptCB* interrupt,
                        int* error) {
  int ignored = 0;
  if (error == nullptr) error = &ignored;
  const std::string name = path.string();
  if (name.empty()) {
    *error = AVERROR(ENOENT);
    return nullptr;
  }
  struct stat info {};
  if (::stat(name.c_str(), &info) != 0) {
    *error = AVERROR(errno);
    return nullptr;
  }
  if ((*error = CheckRegular(info)) != 0) return nullptr;
  auto state = std::make_unique<FileIoState>();
  if (interrupt != nullptr) state->interrupt = *interrupt;
  state->fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (state->fd < 0) {
    *error = AVERROR(errno);
    return nullptr;
  }
  // The path may have been replaced between the two checks.
  if (::fstat(state->fd, &info) != 0) {
    *error = AVERROR(EIO);
    return nullptr;
  }
  if ((*error = CheckRegular(info)) != 0) return nullptr;
  ::fcntl(state->fd, F_SETFL, ::fcntl(state->fd, F_GETFL) & ~O_NONBLOCK);
  auto* buffer = static_cast<unsigned char*>(av_malloc(kFileBufferBytes));
  if (buffer == nullptr) {
    *error = AVERROR(ENOMEM);
    return nullptr;
  }
  AVIOContext* io =
      avio_alloc_context(buffer, kFileBufferBytes, 0, state.get(), FileRead, nullptr, FileSeek);
  if (io == nullptr) {
    av_free(buffer);
    *error = AVERROR(ENOMEM);
    return nullptr;
  }
  state.release();
  *error = 0;
  return io;
}

AVIOContext* OpenMemoryIo(SharedMediaBytes bytes, int bufferSize, const AVIOInterruptCB* interrupt,
                          bool* bufferFailed) {
  if (bufferFailed != nullptr) *bufferFailed = false;
  auto* buffer = static_cast<unsigned char*>(av_malloc(static_cast<size_t>(bufferSize)));
  if (buffer == nullptr) {
    if (bufferFailed != nullptr) *bufferFailed = true;
    return nullptr;
  }
  auto state = std::make_unique<MemoryIoState>();
  if (interrupt != nullptr) state->interrupt = *interrupt;
  state->reader.bytes = std::move(bytes);
  AVIOContext* io =
      avio_alloc_context(buffer, bufferSize, 0, state.get(), MemoryRead, nullptr, MemorySeek);
  if (io == nullptr) {
    av_free(buffer);
    return nullptr;
  }
  state.release();
  return io;
}

void FreeMediaIo(AVIOContext** io) {
  if (io == nullptr || *io == nullptr) return;
  AVIOContext* context = *io;
  IoState* state = IsOurIo(context) ? static_cast<IoState*>(context->opaque) : nullptr;
  av_freep(&context->buffer);
  avio_context_free(io);
  delete state;
}

int OpenFormatInput(AVFormatContext** context, AVIOContext* io, const std::string& name,
                    AVDictionary** options) {
  (*context)->pb = io;
  (*context)->flags |= AVFMT_FLAG_CUSTOM_IO;
  // The demuxer is chosen here rather than by avformat_open_input, so that one the editor does not
  // read is refused with a code of its own before it reads anything but the probe's bytes.
  const AVInputFormat* demuxer = nullptr;
  const int score = av_probe_input_buffer2(io, &demuxer, name.c_str(), *context, 0,
                                           static_cast<unsigned>((*context)->format_probesize));
  int result = score;
  if (score >= 0 && (demuxer == nullptr || !IsReadableContainer(demuxer->name))) {
    result = kUnreadableMediaError;
  }
  if (result >= 0) {
    // Inputs that a demuxer opens inside this one inherit both lists.
    AVDictionary* local = nullptr;
    if (options == nullptr) options = &local;
    av_dict_set(options, "format_whitelist", ReadableContainerNames().c_str(), 0);
    av_dict_set(options, "codec_whitelist", ReadableDecoderNames().c_str(), 0);
    result = avformat_open_input(context, name.c_str(), demuxer, options);
    av_dict_free(&local);
    if (result >= 0) (*context)->probe_score = score;
  } else {
    avformat_free_context(*context);
    *context = nullptr;
  }
  if (result < 0) FreeMediaIo(&io);
  return result;
}

void CloseFormatInput(AVFormatContext** context) {
  if (context == nullptr || *context == nullptr) return;
  AVIOContext* io = (*context)->pb;
  const bool custom = ((*context)->flags & AVFMT_FLAG_CUSTOM_IO) != 0;
  avformat_close_input(context);
  if (custom && IsOurIo(io)) FreeMediaIo(&io);
}

namespace {
int OpenOver(AVFormatContext** context, AVIOContext* io, const std::string& name,
             AVDictionary** options) {
  AVDictionary* local = nullptr;
  if (options == nullptr) options = &local;
  av_dict_set(options, "protocol_whitelist", "file", 0);
  const int result = OpenFormatInput(context, io, name, options);
  av_dict_free(&local);
  return result;
}
}  // namespace

int OpenMediaFile(AVFormatContext** context, const std::filesystem::path& path,
                  AVDictionary** options) {
  InstallFileInput(*context);
  int error = 0;
  AVIOContext* io = OpenFileIo(path, &(*context)->interrupt_callback, &error);
  if (io == nullptr) {
    avformat_free_context(*context);
    *context = nullptr;
    return error;
  }
  return OpenOver(context, io, path.string(), options);
}

int OpenMediaBytes(AVFormatContext** context, SharedMediaBytes bytes, int bufferSize,
                   const std::string& name, AVDictionary** options) {
  InstallFileInput(*context);
  AVIOContext* io = OpenMemoryIo(std::move(bytes), bufferSize, &(*context)->interrupt_callback);
  if (io == nullptr) {
    avformat_free_context(*context);
    *context = nullptr;
    return AVERROR(ENOMEM);
  }
  return OpenOver(context, io, name, options);
}

int MemoryInputRead(void* opaque, std::uint8_t* buffer, int size) {
  auto* reader = static_cast<MemoryReader*>(opaque);
  if (reader == nullptr || !reader->bytes || size <= 0) return AVERROR_EOF;
  if (reader->interrupted && reader->interrupted()) return AVERROR_EXIT;
  const std::int64_t total = static_cast<std::int64_t>(reader->bytes->size());
  const std::int64_t remaining = total - reader->position;
  if (remaining <= 0) return AVERROR_EOF;
  const std::int64_t count = std::min<std::int64_t>(size, remaining);
  std::memcpy(buffer, reader->bytes->data() + reader->position, static_cast<size_t>(count));
  reader->position += count;
  return static_cast<int>(count);
}

std::int64_t MemoryInputSeek(void* opaque, std::int64_t offset, int whence) {
  auto* reader = static_cast<MemoryReader*>(opaque);
  if (reader == nullptr || !reader->bytes) return AVERROR(EINVAL);
  if (reader->interrupted && reader->interrupted()) return AVERROR_EXIT;
  const std::int64_t size = static_cast<std::int64_t>(reader->bytes->size());
  if (whence == AVSEEK_SIZE) return size;
  whence &= ~AVSEEK_FORCE;
  std::int64_t base = 0;
  if (whence == SEEK_SET) {
    base = 0;
  } else if (whence == SEEK_CUR) {
    base = reader->position;
  } else if (whence == SEEK_END) {
    base = size;
  } else {
    return AVERROR(EINVAL);
  }
  // Checked before adding, so that no offset can overflow the sum.
  if (offset < 0 ? -(offset + 1) >= base : offset > size - base) return AVERROR(EINVAL);
  reader->position = base + offset;
  return reader->position;
}

}  // namespace rhv::media
