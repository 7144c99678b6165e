#include "export/queue/export_job_result.h"

#include <utility>

namespace rhv::exporting {

std::string_view ExportSourceFailureCode(std::int32_t kind) {
  switch (kind) {
    case 0:
      return "offline_media";
    case 1:
      return "missing_media";
    case 2:
      return "missing_video_stream";
    case 3:
      return "decode_failure";
    case 4:
      return "invalid_nested_sequence";
    case 5:
      return "invalid_graphic_definition";
    default:
      return "source_failure";
  }
}

void AddExportWarning(ExportJobCompleted& result, std::string_view sentence) {
  std::string text = std::move(result.errorText);
  result.errorText.clear();
  if (text.empty()) text = std::string(sentence);
  if (!result.warningsText.empty()) result.warningsText.push_back(' ');
  result.warningsText += text;
}

}  // namespace rhv::exporting
