#include "media/capture/writer/file_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/mem.h>
}

#include "platform/text/text_conversion.h"

namespace rhv::media::capture {
namespace {

constexpr int kBufferSize = 1 << 16;

int WriteToFile(void* opaque, std::uint8_t* buffer, int size) {
  const int fd = *static_cast<int*>(opaque);
  int written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, buffer + written, static_cast<std::size_t>(size - written));
    if (n < 0) {
      if (errno == EINTR) continue;
      return AVERROR(errno);
    }
    written += static_cast<int>(n);
  }
  return written;
}

std::int64_t SeekInFile(void* opaque, std::int64_t offset, int whence) {
  const int fd = *static_cast<int*>(opaque);
  if (whence == AVSEEK_SIZE) {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? info.st_size : AVERROR(errno);
  }
  const off_t at = ::lseek(fd, offset, whence & ~AVSEEK_FORCE);
  return at < 0 ? AVERROR(errno) : at;
}

}  // namespace

bool FileOutput::Open(const std::u16string& path) {
  Close();
  fd_ = ::open(crl::platform::NarrowText(path).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
               0644);
  if (fd_ < 0) return false;
  auto* buffer = static_cast<std::uint8_t*>(av_malloc(kBufferSize));
  if (buffer != nullptr) {
    io_ = avio_alloc_context(buffer, kBufferSize, 1, &fd_, nullptr, &WriteToFile, &SeekInFile);
  }
  if (io_ == nullptr) {
    av_free(buffer);
    Close();
    return false;
  }
  return true;
}

long long FileOutput::Position() const {
  return io_ != nullptr ? avio_tell(io_) : 0;
}

bool FileOutput::Close() {
  bool ok = true;
  if (io_ != nullptr) {
    avio_flush(io_);
    ok = io_->error == 0;
    av_freep(&io_->buffer);
    avio_context_free(&io_);
  }
  if (fd_ >= 0) ok = ::close(fd_) == 0 && ok;
  fd_ = -1;
  return ok;
}

}  // namespace rhv::media::capture
