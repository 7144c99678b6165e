#include "media/import/image_sequence.h"

#include <filesystem>
#include <limits>
#include <map>
#include <numeric>
#include <system_error>

#include "media/import/import_classification.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;

std::u16string_view FileNameOf(std::u16string_view path) {
  const size_t slash = path.find_last_of(u'/');
  return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

ImageSequenceDetection Status(ImageSequenceStatus status, std::int64_t frame = 0) {
  ImageSequenceDetection result;
  result.status = status;
  result.frameNumber = frame;
  return result;
}

bool IsRegular(const fs::path& path) {
  std::error_code ec;
  const bool regular = fs::is_regular_file(path, ec);
  return regular && !ec;
}

}  // namespace

SequenceFrameName ParseSequenceFrameName(std::u16string_view path) {
  SequenceFrameName parsed;
  if (ClassifyImportPath(path) != ImportKind::StillImage) return parsed;
  const std::u16string_view name = FileNameOf(path);
  const std::u16string extension = ImportExtension(path);
  std::u16string_view stem = name;
  if (const size_t colon = stem.find(u':'); colon != std::u16string_view::npos) {
    stem = stem.substr(0, colon);
  }
  stem = stem.substr(0, stem.size() - extension.size());
  size_t digits = 0;
  while (digits < stem.size() && stem[stem.size() - 1 - digits] >= u'0' &&
         stem[stem.size() - 1 - digits] <= u'9') {
    ++digits;
  }
  if (digits == 0) return parsed;
  std::int64_t number = 0;
  for (size_t i = stem.size() - digits; i < stem.size(); ++i) {
    const int digit = stem[i] - u'0';
    if (number > (std::numeric_limits<std::int64_t>::max() - digit) / 10) return parsed;
    number = number * 10 + digit;
  }
  parsed.prefix = std::u16string(stem.substr(0, stem.size() - digits));
  parsed.extension = extension;
  parsed.frameNumber = number;
  parsed.digitCount = static_cast<std::uint32_t>(digits);
  parsed.valid = true;
  return parsed;
}

std::u16string FormatFrameNumber(std::int64_t number, std::uint32_t width) {
  std::u16string digits = crl::platform::WidenText(std::to_string(number));
  if (digits.size() < width) digits.insert(0, width - digits.size(), u'0');
  return digits;
}

bool IsUsableImageSequence(const std::vector<std::u16string>& frames, std::int64_t rateNum,
                           std::int64_t rateDen) {
  if (frames.empty() || rateNum == 0 || rateDen == 0) return false;
  const double rate = static_cast<double>(rateNum) / static_cast<double>(rateDen);
  if (!(rate >= 1.0 && rate <= 240.0)) return false;
  for (const std::u16string& frame : frames) {
    if (frame.empty()) return false;
  }
  return true;
}

ImageSequenceDetection DetectImageSequence(std::u16string_view chosenPath, std::int64_t rateNum,
                                           std::int64_t rateDen, CancelFlag cancel) {
  const CancelFlag flag = std::move(cancel);  // released on every way out
  const SequenceFrameName chosen = ParseSequenceFrameName(chosenPath);
  if (!chosen.valid) return Status(ImageSequenceStatus::NotNumbered);
  if (rateNum == 0 || rateDen == 0) return Status(ImageSequenceStatus::InvalidFrameRate);
  const double rate = static_cast<double>(rateNum) / static_cast<double>(rateDen);
  if (rate < 1.0 || rate > 240.0) return Status(ImageSequenceStatus::InvalidFrameRate);
  const fs::path chosenFile(crl::platform::NarrowText(chosenPath));
  if (!IsRegular(chosenFile)) return Status(ImageSequenceStatus::SelectedFrameMissing);

  std::error_code ec;
  fs::directory_iterator it(chosenFile.parent_path(),
                            fs::directory_options::skip_permission_denied, ec);
  if (ec) return Status(ImageSequenceStatus::FolderUnreadable);
  std::map<std::int64_t, std::u16string> frames;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return Status(ImageSequenceStatus::FolderUnreadable);
    if (flag && flag->load()) return Status(ImageSequenceStatus::Canceled);
    const std::u16string path = crl::platform::WidenText(it->path().string());
    const SequenceFrameName entry = ParseSequenceFrameName(path);
    if (!entry.valid || entry.prefix != chosen.prefix || entry.extension != chosen.extension ||
        entry.digitCount != chosen.digitCount) {
      continue;
    }
    if (!IsRegular(it->path())) {
      return Status(ImageSequenceStatus::FolderUnreadable, entry.frameNumber);
    }
    if (!frames.emplace(entry.frameNumber, path).second) {
      return Status(ImageSequenceStatus::DuplicateFrameNumber, entry.frameNumber);
    }
  }
  if (ec) return Status(ImageSequenceStatus::FolderUnreadable);
  if (frames.find(chosen.frameNumber) == frames.end()) {
    return Status(ImageSequenceStatus::SelectedFrameMissing);
  }
  if (frames.size() < 2) return Status(ImageSequenceStatus::TooFewFrames);

  const std::int64_t divisor = std::gcd(rateNum, rateDen);
  std::int64_t num = rateNum / divisor;
  std::int64_t den = rateDen / divisor;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  ImageSequenceFrames sequence;
  std::int64_t expected = frames.begin()->first;
  for (auto& [number, path] : frames) {
    if (number != expected) return Status(ImageSequenceStatus::NumberingGap, expected);
    sequence.frames.push_back(std::move(path));
    if (expected == std::numeric_limits<std::int64_t>::max()) break;
    ++expected;
  }
  if (!IsUsableImageSequence(sequence.frames, num, den)) {
    return Status(ImageSequenceStatus::InvalidFrameRate);
  }
  sequence.rateNum = num;
  sequence.rateDen = den;
  ImageSequenceDetection result = Status(ImageSequenceStatus::Found);
  result.sequence = std::move(sequence);
  return result;
}

std::u16string ImageSequenceDisplayName(const std::vector<std::u16string>& frames) {
  if (frames.empty()) return {};
  const std::u16string firstName(FileNameOf(frames.front()));
  if (frames.size() == 1) return firstName;
  const SequenceFrameName first = ParseSequenceFrameName(frames.front());
  const SequenceFrameName last = ParseSequenceFrameName(frames.back());
  if (!first.valid || !last.valid || first.prefix != last.prefix ||
      first.extension != last.extension || first.digitCount != last.digitCount) {
    return firstName;
  }
  return first.prefix + u"[" + FormatFrameNumber(first.frameNumber, first.digitCount) + u"-" +
         FormatFrameNumber(last.frameNumber, last.digitCount) + u"]" + first.extension;
}

}  // namespace rhv::media
