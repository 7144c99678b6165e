#pragma once

#include <string>

extern "C" {
struct AVFormatContext;
struct AVIOContext;
}

namespace rhv::media {

// Export files are written only through I/O contexts of ours over files we create: a path never
// reaches FFmpeg's protocols, a symbolic link at the path is refused rather than followed, only
// regular files are written, and with `exclusive` a file already there is refused unless it is
// empty (a temporary name its caller reserved) rather than overwritten. Exports write to fresh
// temporary names; only an image file rewritten frame by frame is truncated and written again.
// Null on failure, with FFmpeg's error code in `error`.
AVIOContext* OpenExportFileIo(const std::string& path, bool exclusive, int* error);

// Flushes, closes the file and frees the context; the first write, flush or close error, else 0.
int CloseExportFileIo(AVIOContext* io);

// Makes a muxer that opens files of its own (image sequences) open them through
// OpenExportFileIo: only absolute paths in the folder of the output's own path, for writing.
// Numbered images are fresh files; a single rewritten image reopens the output path only.
void InstallExportFileOutput(AVFormatContext* output, bool numbered);

}  // namespace rhv::media
