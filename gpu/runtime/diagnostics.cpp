#include <string>

#include "gpu/adapters/adapter_descriptions.h"
#include "gpu/runtime/runtime_software.h"

namespace crl::gpu {

std::string BuildReport(const ReportInputs& in) {
  std::string text = DescribeAdapter(in.capabilities);
  text += "\n  epoch: " + std::to_string(in.epoch);
  text += "\n  available: ";
  text += in.available ? "yes" : "no";
  if (in.memory.localBudget != 0) {
    text += "\n  memory: " + std::to_string(in.memory.localUsage >> 20) + " of " +
            std::to_string(in.memory.localBudget >> 20) + " MB budget (" +
            MemoryPressureName(in.pressure) + ")";
  }
  text += "\n  command allocators: " + std::to_string(in.allocatorsPooled) + " pooled, " +
          std::to_string(in.allocatorsCreated) + " created";
  const std::uint64_t upload = in.uiRefusedUploadA + in.uiRefusedUploadB;
  const std::uint64_t refused = in.uiRefusedTarget + in.uiRefusedEmpty + in.uiRefusedPipeline +
                                in.uiRefusedCommandList + upload;
  text += "\n  ui submits: " + std::to_string(in.uiAttempts - refused) + " accepted, " +
          std::to_string(refused) + " refused";
  if (refused != 0) {
    text += " (" + std::to_string(in.uiRefusedTarget) + " target, " +
            std::to_string(in.uiRefusedEmpty) + " empty, " + std::to_string(in.uiRefusedPipeline) +
            " pipeline, " + std::to_string(in.uiRefusedCommandList) + " command list, " +
            std::to_string(upload) + " upload ring)";
  }
  text += "\n  queues:";
  for (const QueueDescription& queue : in.queues) {
    text += std::string(" ") + QueueKindName(queue.kind) + "(" + std::to_string(queue.completed) +
            "/" + std::to_string(queue.lastSignaled) + ")";
  }
  if (in.capabilities.duplicate) {
    text +=
        "\n  note: another enumerated adapter reports the same vendor, device, and memory size. "
        "That is either one GPU exposed twice or two identical cards, and the two cannot be told "
        "apart here, so neither was removed";
  }
  if (!in.capabilities.packagedRuntime)
    text +=
        "\n  note: running on a system graphics runtime, not the renderer built into the program";
  if (in.capabilities.debugLayerRequested && !in.capabilities.debugLayerActive) {
    text +=
        "\n  note: the debug layer was requested but is not active; the software adapter has "
        "no debug layer";
  }
  return text;
}

}  // namespace crl::gpu
