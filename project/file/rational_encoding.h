#pragma once

#include <string>
#include <string_view>

#include "platform/json/json.h"
#include "platform/time/rational.h"

namespace rhv::project {

// {"num", "den"}.
crl::platform::Json WriteRational(crl::Rational rational);

// Requires an object ("Expected a rational object."); "den" defaults to 1 and "num" to 0. A zero
// denominator fails with "A rational denominator is zero.", and a term that is the smallest
// 64-bit integer, whose sign cannot be moved, with "A rational is outside the range a project
// can hold.". The sign of the denominator moves to the numerator and the fraction is stored
// reduced (0/5 becomes 0/1). On failure `out` is left as it was.
bool ReadRational(const crl::platform::Json& value, crl::Rational* out,
                  std::string* message = nullptr);

// Reads the member only when the object has it and it is a valid rational; otherwise `out`
// stays as it was and nothing is reported.
void ReadOptionalRational(const crl::platform::Json& object, std::string_view key,
                          crl::Rational* out);

}  // namespace rhv::project
