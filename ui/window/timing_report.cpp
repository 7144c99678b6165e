#include "ui/window/timing_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <vector>

namespace crl::ui {
namespace {

struct Folder {
  std::mutex mutex;
  std::u16string value;
};

Folder& OutputFolder() {
  static Folder folder;
  return folder;
}

}  // namespace

TimingSummary TimingPercentiles(const std::array<double, 512>& ring, size_t n) {
  TimingSummary s;
  n = std::min<size_t>(n, ring.size());
  s.count = n;
  if (n == 0) return s;
  std::vector<double> sorted(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(n));
  std::sort(sorted.begin(), sorted.end());
  auto at = [&](double q) {
    const size_t i = static_cast<size_t>(static_cast<double>(n - 1) * q + 0.5);
    return sorted[std::min(i, n - 1)];
  };
  s.p50 = at(0.5);
  s.p95 = at(0.95);
  s.p99 = at(0.99);
  s.maximum = sorted[n - 1];
  return s;
}

std::string FormatReportNumber(double value) {
  if (!std::isfinite(value)) return "0";  // JSON has no NaN or infinity
  // %.12g with the decimal point of the C locale: snprintf would follow the process locale.
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.12g", value);
  std::string out = buffer;
  for (char& c : out) {
    if (c == ',') c = '.';
  }
  return out;
}

std::string QuoteReportName(std::string_view name) {
  std::string out = "\"";
  for (unsigned char c : name) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", c);
          out += buffer;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

void SetTestOutputFolder(std::u16string folder) {
  std::lock_guard lock(OutputFolder().mutex);
  OutputFolder().value = std::move(folder);
}

std::u16string TestOutputFolder() {
  std::lock_guard lock(OutputFolder().mutex);
  return OutputFolder().value;
}

}  // namespace crl::ui
