#include "project/file/rational_encoding.h"

#include <cstdint>
#include <limits>
#include <numeric>

#include "project/file/values/read_failure.h"

namespace rhv::project {

crl::platform::Json WriteRational(crl::Rational rational) {
  crl::platform::Json object = crl::platform::Json::MakeObject();
  object.Set("num", rational.num);
  object.Set("den", rational.den);
  return object;
}

bool ReadRational(const crl::platform::Json& value, crl::Rational* out, std::string* message) {
  if (value.Kind() != crl::platform::JsonKind::kObject || out == nullptr)
    return FailWith(message, "Expected a rational object.");
  std::int64_t den = value.Member("den").IntOr(1);
  std::int64_t num = value.Member("num").IntOr(0);
  if (den == 0) return FailWith(message, "A rational denominator is zero.");
  // Negating or taking the magnitude of the smallest integer overflows; nothing else below
  // does.
  constexpr std::int64_t kSmallest = std::numeric_limits<std::int64_t>::min();
  if (num == kSmallest || den == kSmallest)
    return FailWith(message, "A rational is outside the range a project can hold.");
  if (den < 0) {
    num = -num;
    den = -den;
  }
  if (num == 0) {
    *out = crl::Rational{0, 1};
    return true;
  }
  const std::int64_t divisor = std::gcd(num, den);
  *out = crl::Rational{num / divisor, den / divisor};
  return true;
}

void ReadOptionalRational(const crl::platform::Json& object, std::string_view key,
                          crl::Rational* out) {
  if (!object.Contains(key)) return;
  ReadRational(object.Member(key), out, nullptr);
}

}  // namespace rhv::project
