#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace crl::ui {

struct TimingSummary {
  size_t count = 0;
  double p50 = 0;
  double p95 = 0;
  double p99 = 0;
  double maximum = 0;
};

// Percentiles of the first `count` samples of a ring: index(q) = (n - 1) q + 0.5, truncated.
TimingSummary TimingPercentiles(const std::array<double, 512>& ring, size_t count);

// "%.12g" of a value, independent of the locale.
std::string FormatReportNumber(double value);

// A name as a JSON string, with quotes, backslashes and control characters escaped, so that
// any counter or requester name gives a valid report.
std::string QuoteReportName(std::string_view name);

// The process-wide folder of test output (snapshots, timing reports, the drag paths file).
void SetTestOutputFolder(std::u16string folder);
std::u16string TestOutputFolder();

}  // namespace crl::ui
