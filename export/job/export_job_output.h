#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "export/queue/export_job_result.h"
#include "export/request/export_request.h"
#include "export/settings/loudness_settings.h"
#include "platform/time/rational.h"

// How a finished export reaches its destination: the single file published over it under a
// staging record, then the side files beside it.
namespace rhv::exporting {

// Fills the temporary file it is given; false with the job's error text set.
using ExportFileWriter = std::function<bool(const std::filesystem::path& temporary)>;

// Publishes the writer's file over the destination. While the writer runs, a staging record in
// `journalFolder` (none when it is empty) names the temporary file it fills, so that a start
// after a crash can delete it; the record goes again whatever the publish gave. Answers the
// publish status (0 installed) and, unless the writer left one, puts the status's sentence in
// `error`.
std::int32_t PublishExportOutput(const std::filesystem::path& outputPath,
                                 const std::filesystem::path& journalFolder,
                                 const ExportFileWriter& writer, std::string* error);

// The sentence of a publish status that is not 0; empty for 0 and for 3 (the writer's own).
std::string_view ExportPublishStatusText(std::int32_t status);

// The XMP packet of the metadata, written whole beside the output.
bool WriteXmpSidecar(const std::filesystem::path& outputPath, const ExportMetadata& metadata);

// The side files a successful export asks for: the XMP sidecar, the caption sidecar and the
// loudness report (`loudness` is null when the loudness pass did not run). Each one that cannot
// be installed adds a sentence to the result's warnings and leaves its success alone.
void WriteExportSideFiles(const ExportRequest& request, std::int64_t rangeStart,
                          std::int64_t rangeEnd, crl::Rational frameRate,
                          const LoudnessReport* loudness, ExportJobCompleted& result);

// The job's message for a frame that could not be rendered: the decoder's message, else "A
// source frame could not be rendered" with the item's name and the hint.
std::string ExportSourceFrameError(const ExportSourceFailure& failure);

}  // namespace rhv::exporting
