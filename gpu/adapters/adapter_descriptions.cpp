#include "gpu/adapters/adapter_descriptions.h"

#include <cstdio>
#include <string_view>

#include "platform/language/localized_format.h"
#include "platform/language/translate.h"
#include "platform/text/byte_size_text.h"
#include "platform/text/text_conversion.h"

namespace crl::gpu {
namespace {

using crl::platform::FormatLocalized;
using crl::platform::Translate;
using crl::platform::WidenText;

bool KnownPci(const AdapterInfo& a) {
  return a.pciBus <= 255 && a.pciDevice <= 31 && a.pciFunction <= 7;
}

std::u16string PciText(const AdapterInfo& a) {
  char text[32];
  std::snprintf(text, sizeof text, "%02X:%02X.%X", a.pciBus, a.pciDevice, a.pciFunction);
  return WidenText(text);
}

void RemoveAll(std::string& text, std::string_view what) {
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at)) {
    text.erase(at, what.size());
  }
}

const char* KindName(AdapterKind kind) {
  switch (kind) {
    case AdapterKind::Discrete:
      return "Discrete";
    case AdapterKind::Integrated:
      return "Integrated";
    case AdapterKind::Software:
      return "Software";
    case AdapterKind::Unknown:
      break;
  }
  return "Unknown";
}

int Score(const AdapterInfo& a) {
  return (KnownPci(a) ? 8 : 0) + (a.outputCount > 0 ? 4 : 0) +
         static_cast<int>(a.outputCount < 8 ? a.outputCount : 8);
}

// The memory a person thinks of for the adapter: dedicated memory, or for an adapter without
// any that is not discrete, the system memory it shares.
std::uint64_t ShownMemory(const AdapterInfo& a) {
  if (a.dedicatedVideoMemory == 0 && a.kind != AdapterKind::Discrete) return a.sharedSystemMemory;
  return a.dedicatedVideoMemory;
}

std::u16string Details(const AdapterInfo& a) {
  std::u16string details = WidenText(a.name);
  const std::uint64_t memory = ShownMemory(a);
  const std::u16string memoryText = memory != 0 ? rhv::app::FormatByteSize(memory, false) : u"";
  std::u16string line;
  if (a.kind == AdapterKind::Discrete || a.kind == AdapterKind::Integrated) {
    line = Translate(a.kind == AdapterKind::Discrete ? u"Dedicated" : u"Integrated");
    if (!memoryText.empty()) line += u", " + memoryText;
  } else {
    line = memoryText;
  }
  if (!line.empty()) details += u"\n" + line;
  if (KnownPci(a)) details += u"\n" + FormatLocalized(u"PCI {0}", {PciText(a)});
  if (a.luid != 0) {
    char id[32];
    std::snprintf(id, sizeof id, "%08X-%08X", static_cast<unsigned>(a.luid >> 32),
                  static_cast<unsigned>(a.luid & 0xFFFFFFFFu));
    details += u"\n" + FormatLocalized(u"ID {0}", {WidenText(id)});
  }
  if (!a.driverVersion.empty()) {
    details += u"\n" + FormatLocalized(u"Driver {0}", {WidenText(a.driverVersion)});
  }
  return details;
}

std::u16string SingleSuffix(const AdapterInfo& a) {
  std::u16string suffix;
  if (a.kind == AdapterKind::Discrete) suffix = Translate(u"Ded.");
  if (a.kind == AdapterKind::Integrated) suffix = Translate(u"Int.");
  const std::uint64_t memory = ShownMemory(a);
  if (memory != 0) {
    if (!suffix.empty()) suffix += u", ";
    suffix += rhv::app::FormatByteSize(memory, false);
  }
  return suffix;
}

std::u16string IdLocation(const AdapterInfo& a, int digits) {
  const std::uint64_t mask = digits >= 16 ? ~0ull : (1ull << (4 * digits)) - 1;
  char hex[32];
  std::snprintf(hex, sizeof hex, "%0*llX", digits, static_cast<unsigned long long>(a.luid & mask));
  return Translate(u"ID") + u" " + WidenText(hex);
}

}  // namespace

std::string CleanAdapterName(const std::string& name) {
  std::string text = name;
  RemoveAll(text, "(R)");
  RemoveAll(text, "(TM)");
  RemoveAll(text, "\xC2\xAE");      // registered sign
  RemoveAll(text, "\xE2\x84\xA2");  // trade mark sign
  if (text.size() >= 15 && text.compare(0, 15, "NVIDIA GeForce ") == 0) {
    text.replace(0, 15, "NVIDIA ");
  } else if (text.size() >= 11 && text.compare(0, 11, "AMD Radeon ") == 0) {
    text.replace(0, 11, "AMD ");
  }
  std::string collapsed;
  bool pendingBlank = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t') {
      pendingBlank = !collapsed.empty();
      continue;
    }
    if (pendingBlank) collapsed += ' ';
    pendingBlank = false;
    collapsed += c;
  }
  return collapsed;
}

std::vector<AdapterChoice> BuildAdapterChoices(const std::vector<AdapterInfo>& adapters) {
  std::vector<std::vector<const AdapterInfo*>> groups;
  std::vector<const AdapterInfo*> remaining;
  for (const AdapterInfo& a : adapters) {
    if (a.kind == AdapterKind::Software || a.luid == 0) continue;
    if (!KnownPci(a)) {
      remaining.push_back(&a);
      continue;
    }
    bool joined = false;
    for (auto& group : groups) {
      const AdapterInfo& first = *group.front();
      if (KnownPci(first) && first.vendorId == a.vendorId && first.deviceId == a.deviceId &&
          first.pciBus == a.pciBus && first.pciDevice == a.pciDevice &&
          first.pciFunction == a.pciFunction) {
        group.push_back(&a);
        joined = true;
        break;
      }
    }
    if (!joined) groups.push_back({&a});
  }
  for (const AdapterInfo* a : remaining) {
    bool joined = false;
    for (auto& group : groups) {
      const AdapterInfo& first = *group.front();
      if (!KnownPci(first) && first.kind == a->kind && first.vendorId == a->vendorId &&
          first.deviceId == a->deviceId && first.dedicatedVideoMemory == a->dedicatedVideoMemory &&
          first.name == a->name) {
        group.push_back(a);
        joined = true;
        break;
      }
    }
    if (!joined) groups.push_back({a});
  }

  std::vector<AdapterChoice> choices;
  std::vector<const AdapterInfo*> representatives;
  for (const auto& group : groups) {
    const AdapterInfo* best = group.front();
    for (const AdapterInfo* member : group) {
      if (Score(*member) > Score(*best)) best = member;
    }
    representatives.push_back(best);
    AdapterChoice choice;
    choice.luid = best->luid;
    for (const AdapterInfo* member : group)
      choice.memberLuids.push_back(member->luid);
    choice.name = WidenText(best->name);
    const std::string cleaned = CleanAdapterName(best->name);
    choice.label = cleaned.empty() ? Translate(u"Graphics Adapter") : WidenText(cleaned);
    choice.menuLabel = choice.label;
    choice.discrete = best->kind == AdapterKind::Discrete;
    choice.details = Details(*best);
    choices.push_back(std::move(choice));
  }

  std::vector<bool> done(choices.size(), false);
  for (std::size_t i = 0; i < choices.size(); ++i) {
    if (done[i]) continue;
    std::vector<std::size_t> same;
    for (std::size_t j = 0; j < choices.size(); ++j) {
      if (choices[j].label == choices[i].label) same.push_back(j);
    }
    for (const std::size_t j : same)
      done[j] = true;
    if (same.size() == 1) {
      const std::u16string suffix = SingleSuffix(*representatives[i]);
      if (!suffix.empty()) choices[i].menuLabel = choices[i].label + u" (" + suffix + u")";
      continue;
    }
    for (int digits = 4;; digits *= 2) {
      for (const std::size_t j : same) {
        const AdapterInfo& a = *representatives[j];
        choices[j].menuLabel =
            choices[j].label + u" (" + (KnownPci(a) ? PciText(a) : IdLocation(a, digits)) + u")";
      }
      if (digits >= 16) break;
      bool clash = false;
      for (std::size_t x = 0; x < same.size() && !clash; ++x) {
        for (std::size_t y = x + 1; y < same.size(); ++y) {
          if (choices[same[x]].menuLabel == choices[same[y]].menuLabel) {
            clash = true;
            break;
          }
        }
      }
      if (!clash) break;
    }
  }
  return choices;
}

std::string DescribeAdapter(const AdapterCapabilities& c) {
  std::string text = c.name + " (" + KindName(c.kind) + "), driver " +
                     (c.driverVersion.empty() ? std::string("unknown") : c.driverVersion) +
                     ", FL " + std::to_string(c.featureLevelMajor) + "_" +
                     std::to_string(c.featureLevelMinor) + ", SM " +
                     std::to_string(c.shaderModelMajor) + "." + std::to_string(c.shaderModelMinor) +
                     ", binding tier " + std::to_string(c.bindingTier);
  if (c.uma) text += ", UMA";
  if (!c.packagedRuntime) text += ", system graphics runtime";
  return text;
}

std::vector<std::string> RequirementFailures(const AdapterCapabilities& c) {
  std::vector<std::string> failures;
  if (c.featureLevelMajor <= 11) {
    failures.push_back("Feature level 12_0 is required; this adapter reports " +
                       std::to_string(c.featureLevelMajor) + "_" +
                       std::to_string(c.featureLevelMinor) + ".");
  }
  if (c.shaderModelMajor <= 5 || (c.shaderModelMajor == 6 && c.shaderModelMinor <= 5)) {
    failures.push_back("Shader Model 6.6 is required; this adapter reports " +
                       std::to_string(c.shaderModelMajor) + "." +
                       std::to_string(c.shaderModelMinor) + ".");
  }
  if (c.bindingTier <= 1) {
    failures.push_back("Resource Binding Tier 2 is required; this adapter reports tier " +
                       std::to_string(c.bindingTier) + ".");
  }
  if (!c.rootSignature11)
    failures.push_back("Root Signature 1.1 is required and is not supported.");
  return failures;
}

std::uint32_t BytesPerPixel(TextureFormat format) {
  const auto value = static_cast<std::uint32_t>(format);
  switch (value) {
    case 0:
    case 18:
    case 19:
      return 0;
    case 6:
    case 7:
      return 8;
    case 8:
      return 16;
    case 9:
      return 1;
    case 10:
    case 11:
    case 12:
    case 15:
      return 2;
    default:
      return value <= 21 ? 4 : 0;
  }
}

const char* QueueKindName(QueueKind kind) {
  switch (static_cast<std::uint8_t>(kind)) {
    case 0:
      return "Direct";
    case 1:
      return "Compute";
    case 2:
      return "Copy";
    case 3:
      return "VideoDecode";
    case 4:
      return "VideoProcess";
    case 5:
      return "VideoEncode";
    default:
      return "Unknown";
  }
}

const char* MemoryPressureName(MemoryPressure pressure) {
  switch (static_cast<std::uint8_t>(pressure)) {
    case 0:
      return "none";
    case 1:
      return "soft";
    case 2:
      return "trimming";
    case 3:
      return "critical";
    default:
      return "unknown";
  }
}

}  // namespace crl::gpu
