#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/files/posix_file.h"

namespace rhv::engine {

// One traced frame: the 35 columns of the render timing trace, in header order.
using ProgramTraceRow = std::array<std::int64_t, 35>;

// The render timing trace of one frame worker: a CSV file in the folder named by
// RHV_PROGRAM_TRACE_DIR, opened with the first row ("program-<n>.csv", n counted across the
// process), never through a symbolic link. A file that cannot be opened is not tried again;
// after 100,000 rows the trace stays silent.
class ProgramTrace {
 public:
  static constexpr std::uint64_t kMaxRows = 100000;

  // An empty folder traces nothing.
  explicit ProgramTrace(std::string folder, std::uint64_t maxRows = kMaxRows);

  // The folder named by the environment, read once by each worker when it starts.
  static std::string FolderFromEnvironment();

  void Write(const ProgramTraceRow& row);
  std::uint64_t rows() const { return rows_; }

 private:
  bool Open();

  std::string folder_;
  crl::platform::UniqueFd file_;
  std::uint64_t maxRows_;
  bool openTried_ = false;
  std::uint64_t rows_ = 0;
};

}  // namespace rhv::engine
