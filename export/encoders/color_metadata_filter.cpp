#include "export/encoders/color_metadata_filter.h"

#include <cerrno>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavutil/error.h>
#include <libavutil/opt.h>
}

#include "export/encoders/video_encoder_choice.h"

namespace rhv::media {

int CreateColorMetadataFilter(const AVCodecContext* encoder, exporting::ExportVideoCodec codec,
                              const ColorDescription& color, AVBSFContext** filter) {
  *filter = nullptr;
  const char* name = codec == exporting::kExportVideoH264   ? "h264_metadata"
                     : codec == exporting::kExportVideoHevc ? "hevc_metadata"
                                                            : nullptr;
  const AVBitStreamFilter* kind = name != nullptr ? av_bsf_get_by_name(name) : nullptr;
  if (kind == nullptr) return AVERROR_BSF_NOT_FOUND;
  int result = av_bsf_alloc(kind, filter);
  if (result < 0) return result;
  result = avcodec_parameters_from_context((*filter)->par_in, encoder);
  if (result < 0) return result;
  (*filter)->time_base_in = encoder->time_base;
  const std::pair<const char*, int> values[] = {
      {"matrix_coefficients", MatrixCoefficientsCode(color.matrix)},
      {"colour_primaries", ColourPrimariesCode(color.primaries)},
      {"transfer_characteristics", TransferCharacteristicsCode(color.transfer)},
      {"video_full_range_flag", color.range == 2 ? 1 : 0}};
  for (const auto& [key, value] : values) {
    result = av_opt_set_int((*filter)->priv_data, key, value, 0);
    if (result < 0) return result;
  }
  return av_bsf_init(*filter);
}

}  // namespace rhv::media
