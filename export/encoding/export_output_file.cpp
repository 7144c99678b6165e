#include "export/encoding/export_output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string_view>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
}

namespace rhv::media {

namespace {

constexpr int kExportFileBufferSize = 1 << 18;

struct ExportFileState {
  int fd = -1;
  int error = 0;  // the first failed write, kept for the close
};

int ExportFileWrite(void* opaque, std::uint8_t* buffer, int size) {
  auto* state = static_cast<ExportFileState*>(opaque);
  int written = 0;
  while (written < size) {
    const ssize_t n = ::write(state->fd, buffer + written, static_cast<std::size_t>(size - written));
    if (n < 0) {
      if (errno == EINTR) continue;
      if (state->error == 0) state->error = AVERROR(errno);
      return AVERROR(errno);
    }
    written += static_cast<int>(n);
  }
  return written;
}

std::int64_t ExportFileSeek(void* opaque, std::int64_t offset, int whence) {
  auto* state = static_cast<ExportFileState*>(opaque);
  if ((whence & AVSEEK_SIZE) != 0) {
    struct stat info {};
    return ::fstat(state->fd, &info) == 0 ? info.st_size : AVERROR(errno);
  }
  const off_t at = ::lseek(state->fd, offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

// The folder part of an absolute path, with its final '/'.
std::string_view ExportFileFolder(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

struct ExportFileOutputRule {
  bool numbered = false;
};

int ExportFileIoOpen(AVFormatContext* s, AVIOContext** pb, const char* url, int flags,
                     AVDictionary**) {
  *pb = nullptr;
  const auto* rule = static_cast<const ExportFileOutputRule*>(s->opaque);
  const std::string_view wanted = url != nullptr ? url : "";
  const std::string_view pattern = s->url != nullptr ? s->url : "";
  // A numbered name is a pattern in which a '%' of the folder is written "%%".
  std::string own(pattern);
  if (rule != nullptr && rule->numbered) {
    own.clear();
    for (std::size_t i = 0; i < pattern.size(); ++i) {
      own += pattern[i];
      if (pattern[i] == '%' && i + 1 < pattern.size() && pattern[i + 1] == '%') ++i;
    }
  }
  if (rule == nullptr || (flags & AVIO_FLAG_READ) != 0 || wanted.empty() || wanted[0] != '/' ||
      ExportFileFolder(wanted) != ExportFileFolder(own) ||
      wanted.find("/../") != std::string_view::npos ||
      (!rule->numbered && wanted != own)) {
    return AVERROR(EPERM);
  }
  int error = 0;
  *pb = OpenExportFileIo(std::string(wanted), rule->numbered, &error);
  return *pb != nullptr ? 0 : error;
}

int ExportFileIoClose(AVFormatContext*, AVIOContext* pb) {
  return CloseExportFileIo(pb);
}

}  // namespace

AVIOContext* OpenExportFileIo(const std::string& path, bool exclusive, int* error) {
  *error = 0;
  // O_NONBLOCK: a FIFO put at the path fails here instead of blocking the export until a reader
  // comes; it is refused below with everything else that is not a regular file.
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK |
                    (exclusive ? 0 : O_TRUNC);
  const int fd = ::open(path.c_str(), flags, 0666);
  if (fd < 0) {
    *error = AVERROR(errno);
    return nullptr;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    *error = AVERROR(EINVAL);
    return nullptr;
  }
  // An exclusive file may be an empty one its caller reserved (a staged temporary name), but
  // never a file with something in it.
  if (exclusive && info.st_size != 0) {
    ::close(fd);
    *error = AVERROR(EEXIST);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  auto* state = new ExportFileState{fd, 0};
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kExportFileBufferSize));
  AVIOContext* io = buffer == nullptr ? nullptr
                                      : avio_alloc_context(buffer, kExportFileBufferSize, 1, state,
                                                           nullptr, &ExportFileWrite,
                                                           &ExportFileSeek);
  if (io == nullptr) {
    av_free(buffer);
    ::close(fd);
    delete state;
    *error = AVERROR(ENOMEM);
    return nullptr;
  }
  return io;
}

int CloseExportFileIo(AVIOContext* io) {
  if (io == nullptr) return 0;
  avio_flush(io);
  auto* state = static_cast<ExportFileState*>(io->opaque);
  int result = io->error < 0 ? io->error : state->error;
  if (::close(state->fd) != 0 && result == 0) result = AVERROR(errno);
  delete state;
  av_freep(&io->buffer);
  avio_context_free(&io);
  return result;
}

void InstallExportFileOutput(AVFormatContext* output, bool numbered) {
  static const ExportFileOutputRule kNumbered{true};
  static const ExportFileOutputRule kSingle{false};
  output->opaque = const_cast<ExportFileOutputRule*>(numbered ? &kNumbered : &kSingle);
  output->io_open = &ExportFileIoOpen;
  output->io_close2 = &ExportFileIoClose;
}

}  // namespace rhv::media
