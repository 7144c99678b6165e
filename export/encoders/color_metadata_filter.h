#pragma once

#include "export/encoders/color_description.h"
#include "export/formats/export_formats.h"

extern "C" {
struct AVBSFContext;
struct AVCodecContext;
}

namespace rhv::media {

// An "h264_metadata" or "hevc_metadata" bitstream filter over an opened encoder's stream that
// writes the colour into every sequence header (matrix, primaries, transfer, full-range flag):
// hardware encoders do not all signal what they were given. 0 and the filter in `filter`, or
// FFmpeg's error with `filter` possibly half built (the caller frees it).
int CreateColorMetadataFilter(const AVCodecContext* encoder, exporting::ExportVideoCodec codec,
                              const ColorDescription& color, AVBSFContext** filter);

}  // namespace rhv::media
