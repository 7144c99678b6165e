#pragma once

#include <string>

struct AVIOContext;

namespace rhv::media::capture {

// A file that FFmpeg's muxers write through an I/O context of ours: the path is opened here
// (replacing what was there) and never reaches FFmpeg's own protocols.
class FileOutput {
 public:
  FileOutput() = default;
  ~FileOutput() { Close(); }
  FileOutput(const FileOutput&) = delete;
  FileOutput& operator=(const FileOutput&) = delete;

  // False when the file cannot be made or the context cannot be allocated.
  bool Open(const std::u16string& path);
  AVIOContext* Io() const { return io_; }
  // The position the muxer reached; 0 when closed.
  long long Position() const;
  // Flushes and closes; false when something could not be written.
  bool Close();

 private:
  int fd_ = -1;
  AVIOContext* io_ = nullptr;
};

}  // namespace rhv::media::capture
