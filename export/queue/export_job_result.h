#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/encoders/color_description.h"
#include "platform/time/rational.h"

namespace rhv::exporting {

// Why a frame of the export could not be rendered: the last source the renderer reported for it.
struct ExportSourceFailure {
  std::string code;  // ExportSourceFailureCode of the renderer's kind
  std::int64_t sequenceTime = 0;
  std::int64_t rangeStart = 0;  // the affected clip's range in the sequence
  std::int64_t rangeEnd = 0;
  crl::Rational frameRate{0, 1};  // the sequence's
  std::u16string itemName;
  std::u16string sourcePath;
  std::u16string thirdText;  // carried along, never read here
  std::u16string hint;
  std::string decoderMessage;
};

// "offline_media" (0), "missing_media" (1), "missing_video_stream" (2), "decode_failure" (3),
// "invalid_nested_sequence" (4), "invalid_graphic_definition" (5), else "source_failure".
std::string_view ExportSourceFailureCode(std::int32_t kind);

// A font the renderer had to replace.
struct ExportMissingFont {
  std::u16string substituteFamily;
  std::u16string requestedFamily;
  std::uint64_t value = 0;  // not read by the export
};

// The result of one export job.
struct ExportJobCompleted {
  bool success = false;  // the output (every frame of an image sequence) is installed
  bool canceled = false;
  std::u16string outputPath;
  std::int64_t framesWritten = 0;  // in the last pass
  double elapsedSeconds = 0.0;
  std::u16string encoderName;
  std::u16string deliveredProfile;  // read back from the finished file
  bool hardwareDecoded = false;
  bool hardwareAdapter = false;
  bool hardwareEncoder = false;
  std::uint64_t sourceCacheBudget = 0;
  std::uint64_t sourceCacheBytes = 0;
  std::uint64_t sourceCacheHits = 0;
  std::uint64_t sourceCacheMisses = 0;
  std::uint64_t sourcesPreRead = 0;
  double preReadSeconds = 0.0;
  double framesPerSecond = 0.0;
  bool cpuMeasured = false;
  double cpuSeconds = 0.0;
  double busyCores = 0.0;
  bool videoMemorySampled = false;
  std::uint64_t lowestVideoMemoryBudget = 0;
  std::uint64_t firstVideoMemoryUsage = 0;
  std::uint64_t peakVideoMemoryUsage = 0;
  std::uint64_t videoMemoryGrowth = 0;
  std::u16string adapterDescription;
  media::ColorDescription outputColor{0, 0, 0, 0, 8};
  std::vector<ExportMissingFont> missingFonts;
  std::optional<ExportSourceFailure> sourceFailure;
  std::string errorText;     // the first failure; empty on success
  std::string warningsText;  // side files that could not be installed, one sentence each
};

// Moves the result's error text into its warnings (the fixed sentence when there is none), so
// that a side file that failed never turns a success into a failure.
void AddExportWarning(ExportJobCompleted& result, std::string_view sentence);

}  // namespace rhv::exporting
