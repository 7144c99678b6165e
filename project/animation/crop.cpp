#include "project/animation/crop.h"

namespace rhv::project {

bool Crop::IsEmpty() const {
  for (const Curve* edge : {&left, &top, &right, &bottom}) {
    if (!edge->keys.empty() || edge->constant != 0.0) return false;
  }
  return true;
}

}  // namespace rhv::project
