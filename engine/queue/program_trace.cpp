#include "engine/queue/program_trace.h"

#include <fcntl.h>

#include <atomic>
#include <cstdlib>
#include <utility>

namespace rhv::engine {
namespace {

constexpr char kTraceHeader[] =
    "sequence,ticks,width,height,layers,player,hardware,preview,open_us,decode_us,convert_us,"
    "composite_us,plan_us,prepare_us,render_us,retire_us,total_us,graphic_rasters,title_rasters,"
    "cpu_shapes,gpu_shapes,gpu_shape_hits,shape_bounds_us,shape_resolve_us,shape_lookup_us,"
    "shape_record_us,shape_flush_us,shape_cpufill_us,group_comp_us,final_comp_us,graphic_us,"
    "title_us,mask_us,seeks,decoded_frames\n";

std::atomic<std::uint64_t> nextTraceNumber{0};

}  // namespace

ProgramTrace::ProgramTrace(std::string folder, std::uint64_t maxRows)
    : folder_(std::move(folder)), maxRows_(maxRows) {}

std::string ProgramTrace::FolderFromEnvironment() {
  const char* folder = std::getenv("RHV_PROGRAM_TRACE_DIR");
  return folder != nullptr ? std::string(folder) : std::string();
}

bool ProgramTrace::Open() {
  if (openTried_) return file_.valid();
  openTried_ = true;
  const std::string path =
      folder_ + "/program-" + std::to_string(nextTraceNumber.fetch_add(1)) + ".csv";
  // The folder comes from the environment: a link planted at the name is refused rather than
  // followed to whatever it points at.
  file_.Reset(open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
  if (file_.valid() && !crl::platform::WriteAll(file_.get(), kTraceHeader)) file_.Reset();
  return file_.valid();
}

void ProgramTrace::Write(const ProgramTraceRow& row) {
  if (folder_.empty() || rows_ >= maxRows_ || !Open()) return;
  std::string line;
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i != 0) line.push_back(',');
    line += std::to_string(row[i]);
  }
  line.push_back('\n');
  crl::platform::WriteAll(file_.get(), line);
  ++rows_;
}

}  // namespace rhv::engine
