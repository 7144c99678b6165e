#include "export/job/export_job_output.h"

#include <unistd.h>

#include <fstream>

#include "export/side_files/caption_sidecars.h"
#include "export/side_files/loudness_report.h"
#include "export/side_files/xmp_packet.h"
#include "export/staging/export_staging_journal.h"
#include "platform/files/atomic_publish.h"
#include "platform/files/paths.h"
#include "platform/text/text_conversion.h"

namespace rhv::exporting {

std::string_view ExportPublishStatusText(std::int32_t status) {
  switch (status) {
    case 1:
    case 6:
      return "The completed export could not be installed.";
    case 2:
      return "The export destination could not be inspected. Check its permissions and try again.";
    case 4:
      return "Another Corlane export is publishing to this destination. Wait for it to finish or "
             "choose a different file.";
    case 5:
      return "The destination changed while this export was running. The completed render was not "
             "installed. Review the existing file, then export again.";
    default:
      return {};
  }
}

std::int32_t PublishExportOutput(const std::filesystem::path& outputPath,
                                 const std::filesystem::path& journalFolder,
                                 const ExportFileWriter& writer, std::string* error) {
  const std::filesystem::path output = crl::platform::MakeAbsolutePath(outputPath);
  const std::uint64_t processId = static_cast<std::uint64_t>(::getpid());
  bool recorded = false;
  // The publisher picks a fresh temporary name for every write, so the record is made once that
  // name is known, before a single byte goes into it.
  const auto staged = [&](const std::filesystem::path& temporary) {
    if (!journalFolder.empty() && !output.empty()) {
      recorded = WriteExportStagingRecord(journalFolder, output,
                                          crl::platform::MakeAbsolutePath(temporary), processId);
    }
    return writer && writer(temporary);
  };
  const std::int32_t status = static_cast<std::int32_t>(
      crl::platform::PublishFileAtomically(output.empty() ? outputPath : output, staged));
  if (recorded) RemoveExportStagingRecord(journalFolder, output, processId);
  const std::string_view text = ExportPublishStatusText(status);
  if (error != nullptr && error->empty() && !text.empty()) *error = std::string(text);
  return status;
}

bool WriteXmpSidecar(const std::filesystem::path& outputPath, const ExportMetadata& metadata) {
  if (outputPath.empty()) return false;
  const std::string packet = BuildXmpPacket(metadata);
  return crl::platform::WriteFileAtomically(
      XmpSidecarPath(outputPath), [&](const std::filesystem::path& temporary) {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(packet.data(), static_cast<std::streamsize>(packet.size()));
        file.flush();
        return file.good();
      });
}

void WriteExportSideFiles(const ExportRequest& request, std::int64_t rangeStart,
                          std::int64_t rangeEnd, crl::Rational frameRate,
                          const LoudnessReport* loudness, ExportJobCompleted& result) {
  const RenderSettings& s = request.settings;
  const std::filesystem::path output(request.outputPath);
  if (s.metadataMode == 2 || s.metadataMode == 3) {
    if (!WriteXmpSidecar(output, s.metadata)) {
      AddExportWarning(result, "The XMP sidecar could not be installed.");
    }
  }
  if (s.captionMode == 3) {
    bool written = false;
    if (request.captionTrack) {
      const auto format = s.captionSidecarFormat == 1 ? CaptionSidecarFormat::kWebVtt
                                                      : CaptionSidecarFormat::kSubRip;
      written = WriteCaptionSidecarAs(output, *request.captionTrack, rangeStart, rangeEnd, format,
                                      frameRate, &result.errorText);
    }
    if (!written) AddExportWarning(result, "The caption sidecar could not be installed.");
  }
  if (loudness != nullptr && s.loudness.writeReport) {
    if (!WriteLoudnessReportXml(output, s.loudness, *loudness, &result.errorText)) {
      AddExportWarning(result, "The loudness report could not be installed.");
    }
  }
}

std::string ExportSourceFrameError(const ExportSourceFailure& failure) {
  if (!failure.decoderMessage.empty()) return failure.decoderMessage;
  std::string text = "A source frame could not be rendered";
  if (!failure.itemName.empty()) text += " (" + crl::platform::NarrowText(failure.itemName) + ")";
  text += ".";
  if (!failure.hint.empty()) text += " " + crl::platform::NarrowText(failure.hint);
  return text;
}

}  // namespace rhv::exporting
