#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "export/formats/export_formats.h"

namespace rhv::exporting {

// What a probe learnt of one codec's hardware encoders.
struct HardwareEncoderAnswer {
  bool supported = false;  // the format has hardware encoder candidates
  bool available = false;  // one of them opened on this computer
  std::string encoder;     // FFmpeg encoder name
  std::u16string backend;  // family label (HardwareEncoderFamily)
  std::u16string reason;   // why no hardware encoder is available
};

// The questions a capability build asks of the FFmpeg build on this computer. All six must be
// set: a probe with a member missing builds an unprobed, empty snapshot.
struct EncoderProbe {
  std::function<std::string(ExportVideoCodec)> videoEncoder;  // empty: none in this build
  std::function<std::string(ExportAudioCodec)> audioEncoder;
  std::function<bool(ExportContainer, ExportVideoCodec)> containerAcceptsVideo;
  std::function<bool(ExportContainer, ExportAudioCodec)> containerAcceptsAudio;
  std::function<HardwareEncoderAnswer(ExportVideoCodec)> hardwareEncoder;
  std::function<std::u16string()> environmentKey;  // adapter, driver and library versions
};

// Stored in automation answers by name: never renumber.
enum class FormatAvailability : std::int32_t {
  kAvailable = 0,
  kHeld = 1,
  kUnprobed = 2,
  kNoVideoEncoder = 3,
  kNoAudioEncoder = 4,
  kContainerRejectsVideo = 5,
  kContainerRejectsAudio = 6,
};

// "available", "held", ...; "unprobed" for a value outside the list.
std::string_view FormatAvailabilityName(FormatAvailability availability);

struct FormatCapability {
  std::string formatId;
  FormatAvailability availability = FormatAvailability::kUnprobed;
  std::u16string message;  // why the format is not offered; empty when it is
  std::string videoEncoder;
  std::string audioEncoder;
  bool hardwareSupported = false;
  bool hardwareAvailable = false;
  std::string hardwareEncoder;
  std::u16string hardwareBackend;
  std::u16string hardwareReason;
};

class ExportCapabilityRegistry;

// What this build of FFmpeg can write, one entry per format in the format table's order. A
// snapshot never changes once built; the process shares the current one by pointer through the
// registry, and a new probe replaces it whole.
struct ExportCapabilities {
  std::u16string environmentKey;
  bool probed = false;
  double probeMilliseconds = 0.0;
  std::vector<FormatCapability> entries;

  // The entry of the format with exactly this id; null when none.
  const FormatCapability* FindEntry(std::string_view formatId) const;
  // The entries that are offered ("available"), in order.
  std::vector<const FormatCapability*> OfferedEntries() const;
  // The first entry whose format writes this video codec; null for codec 0 or none.
  const FormatCapability* FindEntryForVideoCodec(ExportVideoCodec codec) const;

  // The process's registry, made on first use.
  static ExportCapabilityRegistry& Instance();
  // The current snapshot; empty before the first install.
  static std::shared_ptr<const ExportCapabilities> Snapshot();
  // Replaces the current snapshot; readers holding the old one keep it.
  static void Install(ExportCapabilities capabilities);
};

// Asks the probe about every format of the table. Touches no shared state.
ExportCapabilities BuildExportCapabilities(const EncoderProbe& probe);

// The holder of the current snapshot. Its lock is held only to swap or copy the pointer. The
// probe itself runs on the caller's thread (the hardware encoder warm-up worker), so the
// registry starts no thread of its own.
class ExportCapabilityRegistry {
 public:
  std::shared_ptr<const ExportCapabilities> Snapshot() const;
  void Install(ExportCapabilities capabilities);
  std::u16string EnvironmentKey() const;

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<const ExportCapabilities> current_;
  std::u16string environmentKey_;
};

}  // namespace rhv::exporting
