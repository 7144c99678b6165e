#pragma once

#include <cstdint>
#include <string>

#include "platform/json/json.h"
#include "project/records/mask.h"

namespace rhv::project {

// The most decoded mask data (score images and tracked scores) one document may hold. The limits
// of a single mask still let a few bytes of run-length text decode to 192 MiB before the mask is
// checked, and a document holds any number of masks, so the readers of one document share this
// budget.
inline constexpr std::uint64_t kMaxDocumentMaskBytes = std::uint64_t{512} << 20;

// What is left of one document's budget; every mask read against it takes its share before it
// decodes anything.
class MaskDataBudget {
 public:
  explicit MaskDataBudget(std::uint64_t limit = kMaxDocumentMaskBytes)
      : limit_(limit), remaining_(limit) {}

  // False, taking nothing, when the bytes no longer fit.
  bool Take(std::uint64_t bytes);
  std::uint64_t Remaining() const { return remaining_; }
  // The sentence a read past the budget fails with.
  std::string ExceededMessage() const;

 private:
  std::uint64_t limit_;
  std::uint64_t remaining_;
};

// One mask of a clip. The project file writes full data; automation summaries write without it
// (score images as empty texts, no tracked frames, their counts kept).
crl::platform::Json WriteMask(const Mask& mask, bool fullData);
// The two whole forms of a mask: the project file's, with every tracked sample under each
// contour's "frames", and the one a clip report lists, the same but with those lists empty (the
// frame counts stay).
crl::platform::Json MaskJsonWithTrackingFrames(const Mask& mask);
crl::platform::Json MaskJsonWithoutTrackingFrames(const Mask& mask);
// Checks the fixed limits of a mask before building anything large, then the mask's own
// validation. `budget` is the document's (a read of its own when null). On failure the output is
// left as it was; the budget keeps what the failed read took, as the document read fails anyway.
bool ReadMask(const crl::platform::Json& value, Mask* out, std::string* message = nullptr,
              MaskDataBudget* budget = nullptr);

}  // namespace rhv::project
