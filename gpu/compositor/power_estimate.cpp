#include "gpu/compositor/power_estimate.h"

#include <cmath>

namespace rhv::gfx {
namespace {

// Each entry worked out in extended precision, so that it is the double nearest its value.
PowerTables MakePowerTables(double exponent) {
  PowerTables tables;
  tables.exponent = exponent;
  const long double p = exponent;
  for (int e = PowerTables::kFirstBinade; e <= PowerTables::kLastBinade; ++e) {
    tables.binade[static_cast<std::size_t>(e - PowerTables::kFirstBinade)] =
        static_cast<double>(std::pow(2.0L, static_cast<long double>(e) * p));
  }
  for (std::size_t k = 0; k < tables.mantissa.size(); ++k) {
    const long double m = 1.0L + static_cast<long double>(k) / 1024.0L;
    tables.mantissa[k] = static_cast<double>(std::pow(m, p));
    tables.inverse[k] = static_cast<double>(1.0L / m);
  }
  long double term = 1.0L;
  for (std::size_t i = 0; i < tables.series.size(); ++i) {
    term = term * (p - static_cast<long double>(i)) / static_cast<long double>(i + 1);
    tables.series[i] = static_cast<double>(term);
  }
  return tables;
}

FloatPowerTables MakeFloatPowerTables(double exponent) {
  FloatPowerTables tables;
  const long double p = exponent;
  for (std::size_t i = 0; i < tables.binade.size(); ++i) {
    const auto e = static_cast<long double>(static_cast<int>(i) + FloatPowerTables::kFirstBinade);
    tables.binade[i] = static_cast<float>(std::pow(2.0L, e * p));
  }
  for (std::size_t k = 0; k < tables.mantissa.size(); ++k) {
    tables.mantissa[k] =
        static_cast<float>(std::pow(1.0L + static_cast<long double>(k) / 1024.0L, p));
  }
  tables.series = {static_cast<float>(p), static_cast<float>(p * (p - 1.0L) / 2.0L)};
  return tables;
}

}  // namespace

const FloatPowerTables& FloatPowerTablesOfSrgbDecode() {
  static const FloatPowerTables tables = MakeFloatPowerTables(2.4f);
  return tables;
}

const PowerTables& PowerTablesOfSrgbEncode() {
  static const PowerTables tables = MakePowerTables(1.0f / 2.4f);
  return tables;
}

}  // namespace rhv::gfx
