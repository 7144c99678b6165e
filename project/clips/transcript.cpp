#include "project/clips/transcript.h"

#include <algorithm>

namespace rhv::project {

void NormalizeWordTimes(std::vector<TranscriptWord>& words) {
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (i > 0) words[i].sourceStart = std::max(words[i].sourceStart, words[i - 1].sourceStart);
    words[i].sourceEnd = std::max(words[i].sourceEnd, words[i].sourceStart);
  }
}

}  // namespace rhv::project
