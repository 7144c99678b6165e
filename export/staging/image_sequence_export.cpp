#include "export/staging/image_sequence_export.h"

#include <system_error>
#include <vector>

#include "platform/files/file_replacement.h"
#include "platform/files/sibling_names.h"
#include "platform/text/text_conversion.h"

namespace rhv::exporting {

namespace {

namespace fs = std::filesystem;

std::string SequenceEscapePercent(const std::string& text) {
  std::string escaped;
  for (char c : text) {
    escaped.push_back(c);
    if (c == '%') escaped.push_back('%');
  }
  return escaped;
}

bool SequenceIsDigit(char c) {
  return c >= '0' && c <= '9';
}

std::string SequenceNumber(std::int64_t number, std::int32_t width) {
  std::string digits = std::to_string(number);
  if (static_cast<std::int32_t>(digits.size()) < width) {
    digits.insert(0, static_cast<std::size_t>(width) - digits.size(), '0');
  }
  return digits;
}

bool SequenceRegularFile(const fs::path& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() == fs::file_type::regular && !error;
}

// Everything in the staging folder is ours: the folder was made new for this export. Frames the
// encoder wrote under names other than the expected ones go too.
void SequenceCleanUp(const fs::path& stage) {
  std::error_code error;
  for (fs::directory_iterator it(stage, error); !error && it != fs::directory_iterator();
       it.increment(error)) {
    std::error_code ignored;
    fs::remove(it->path(), ignored);
  }
  std::error_code ignored;
  fs::remove(stage, ignored);
}

bool SequenceFail(std::string* error, const char* message) {
  if (error != nullptr) *error = message;
  return false;
}

}  // namespace

ImageSequencePattern ParseImageSequencePattern(const fs::path& outputPath) {
  ImageSequencePattern pattern;
  if (outputPath.empty()) return pattern;
  const fs::path folder = outputPath.parent_path();
  const std::string stem = outputPath.stem().string();
  const std::string extension = outputPath.extension().string();
  std::size_t run = stem.size();
  while (run > 0 && SequenceIsDigit(stem[run - 1]))
    --run;
  std::string prefix;
  std::string digits;
  const std::size_t length = stem.size() - run;
  if (length > 0 && length <= 9) {
    prefix = stem.substr(0, run);
    digits = stem.substr(run);
  } else {
    prefix = stem + "_";
    digits = "000000";
  }
  pattern.digitCount = static_cast<std::int32_t>(digits.size());
  pattern.startNumber = std::stoi(digits);  // at most nine digits: always fits
  pattern.firstFramePath = folder / (prefix + digits + extension);
  const std::string numbered = "%0" + std::to_string(pattern.digitCount) + "d";
  pattern.encoderPattern = fs::path(SequenceEscapePercent((folder / prefix).string()) + numbered +
                                    SequenceEscapePercent(extension));
  return pattern;
}

fs::path ImageSequenceFramePath(const ImageSequencePattern& pattern, std::int64_t index) {
  if (pattern.firstFramePath.empty() || index < 0) return {};
  std::string prefix = pattern.firstFramePath.stem().string();
  while (!prefix.empty() && SequenceIsDigit(prefix.back()))
    prefix.pop_back();
  return pattern.firstFramePath.parent_path() /
         (prefix + SequenceNumber(pattern.startNumber + index, pattern.digitCount) +
          pattern.firstFramePath.extension().string());
}

bool ExportImageSequence(const fs::path& outputPath, std::int64_t frameCount,
                         const ImageSequenceFrameWriter& writer, std::string* error,
                         const std::function<bool()>& cancel, std::string* notice) {
  if (notice != nullptr) notice->clear();
  if (outputPath.empty() || frameCount < 1 || !writer) {
    return SequenceFail(error, "The image sequence output is invalid.");
  }
  const ImageSequencePattern destination = ParseImageSequencePattern(outputPath);
  const std::u16string firstName =
      crl::platform::WidenText(destination.firstFramePath.filename().string());
  const fs::path stage = crl::platform::MakeUniqueFileName(destination.firstFramePath,
                                                           u"." + firstName + u".orv-stage", u"");
  std::error_code createError;
  if (!fs::create_directory(stage, createError) || createError) {
    return SequenceFail(error, "The image sequence staging folder is unavailable.");
  }
  const ImageSequencePattern staged =
      ParseImageSequencePattern(stage / destination.firstFramePath.filename());
  if (!writer(staged.encoderPattern, staged.startNumber)) {
    SequenceCleanUp(stage);
    return false;
  }
  auto canceled = [&] { return cancel && cancel(); };
  if (canceled()) {
    SequenceCleanUp(stage);
    return SequenceFail(error, "Export canceled.");
  }
  for (std::int64_t i = 0; i < frameCount; ++i) {
    const fs::path frame = ImageSequenceFramePath(staged, i);
    std::error_code sizeError;
    if (!SequenceRegularFile(frame) || fs::file_size(frame, sizeError) == 0 || sizeError) {
      SequenceCleanUp(stage);
      return SequenceFail(error, "The encoder did not produce every image sequence frame.");
    }
  }
  if (canceled()) {
    SequenceCleanUp(stage);
    return SequenceFail(error, "Export canceled.");
  }

  std::vector<std::int64_t> backedUp;
  std::vector<std::int64_t> installed;
  auto backupOf = [&](std::int64_t i) {
    return stage / (ImageSequenceFramePath(destination, i).filename().string() + ".replaced");
  };
  auto rollBack = [&] {
    std::error_code ignored;
    for (std::int64_t i : installed)
      fs::remove(ImageSequenceFramePath(destination, i), ignored);
    for (std::int64_t i : backedUp) {
      fs::rename(backupOf(i), ImageSequenceFramePath(destination, i), ignored);
    }
    installed.clear();
    backedUp.clear();
  };
  for (std::int64_t i = 0; i < frameCount; ++i) {
    const fs::path target = ImageSequenceFramePath(destination, i);
    if (SequenceRegularFile(target)) {
      std::error_code renameError;
      fs::rename(target, backupOf(i), renameError);
      if (renameError) {
        rollBack();
        SequenceCleanUp(stage);
        return SequenceFail(error,
                            "An image sequence frame at the destination could not be replaced.");
      }
      backedUp.push_back(i);
    }
    if (!crl::platform::MoveReplaceFile(ImageSequenceFramePath(staged, i), target)) {
      rollBack();
      SequenceCleanUp(stage);
      return SequenceFail(error, "An image sequence frame could not be installed.");
    }
    installed.push_back(i);
  }
  for (std::int64_t i : backedUp) {
    std::error_code ignored;
    fs::remove(backupOf(i), ignored);
  }

  if (notice != nullptr) {
    std::int64_t counted = 0;
    std::string firstLeftover;
    for (std::int64_t i = frameCount; i < frameCount + 100000; ++i) {
      const fs::path frame = ImageSequenceFramePath(destination, i);
      if (!SequenceRegularFile(frame)) break;
      if (counted == 0) firstLeftover = frame.filename().string();
      ++counted;
    }
    if (counted > 0) {
      *notice = "This render wrote " + std::to_string(frameCount) +
                " frames, and the folder still holds " + std::to_string(counted) +
                (counted == 1 ? " higher-numbered frame from an earlier render, starting at "
                              : " higher-numbered frames from an earlier render, starting at ") +
                firstLeftover + ". They were not replaced and were not removed.";
    }
  }
  SequenceCleanUp(stage);
  return true;
}

}  // namespace rhv::exporting
