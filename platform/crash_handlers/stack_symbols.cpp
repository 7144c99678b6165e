#include "platform/crash_handlers/stack_symbols.h"

#include <cxxabi.h>
#include <elf.h>
#include <elfutils/libdw.h>
#include <elfutils/libdwfl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/crash/report_format.h"
#include "platform/text/text_conversion.h"

#ifndef CRL_BUILD_VERSION
#error "CRL_BUILD_VERSION must name the build's version"
#endif

namespace crl::platform {
namespace {

namespace fs = std::filesystem;

// One loaded ELF object as the dynamic loader knows it.
struct ModuleInfo {
  std::uintptr_t base = 0;  // lowest address of its loaded segments
  std::uintptr_t size = 0;
  std::string path;
  std::string buildId;  // lower-case hex, empty when the object carries none
};

std::string BuildIdOf(const dl_phdr_info& object) {
  for (int i = 0; i < object.dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = object.dlpi_phdr[i];
    if (header.p_type != PT_NOTE) continue;
    const auto* at = reinterpret_cast<const unsigned char*>(object.dlpi_addr + header.p_vaddr);
    const unsigned char* const end = at + header.p_memsz;
    while (at + sizeof(ElfW(Nhdr)) <= end) {
      const auto* note = reinterpret_cast<const ElfW(Nhdr)*>(at);
      const unsigned char* name = at + sizeof(ElfW(Nhdr));
      const unsigned char* desc = name + ((note->n_namesz + 3) & ~3u);
      const unsigned char* next = desc + ((note->n_descsz + 3) & ~3u);
      if (next > end) break;
      if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4 &&
          std::string_view(reinterpret_cast<const char*>(name), 4) == std::string_view("GNU", 4)) {
        static constexpr char kHex[] = "0123456789abcdef";
        std::string hex;
        for (std::size_t j = 0; j < note->n_descsz; ++j) {
          hex += kHex[desc[j] >> 4];
          hex += kHex[desc[j] & 15];
        }
        return hex;
      }
      at = next;
    }
  }
  return {};
}

std::optional<ModuleInfo> FindModule(std::uintptr_t address) {
  struct Search {
    std::uintptr_t address;
    std::optional<ModuleInfo> found;
  } search{address, std::nullopt};
  dl_iterate_phdr(
      [](dl_phdr_info* object, std::size_t, void* data) -> int {
        auto& search = *static_cast<Search*>(data);
        std::uintptr_t low = UINTPTR_MAX;
        std::uintptr_t high = 0;
        bool inside = false;
        for (int i = 0; i < object->dlpi_phnum; ++i) {
          const ElfW(Phdr)& header = object->dlpi_phdr[i];
          if (header.p_type != PT_LOAD) continue;
          const std::uintptr_t start = object->dlpi_addr + header.p_vaddr;
          const std::uintptr_t end = start + header.p_memsz;
          low = std::min(low, start);
          high = std::max(high, end);
          inside = inside || (search.address >= start && search.address < end);
        }
        if (!inside) return 0;
        ModuleInfo module;
        module.base = low;
        module.size = high - low;
        module.path = object->dlpi_name != nullptr ? object->dlpi_name : "";
        if (module.path.empty()) module.path = ExecutablePath();
        module.buildId = BuildIdOf(*object);
        search.found = std::move(module);
        return 1;
      },
      &search);
  return search.found;
}

uint32_t ModificationTime(const std::string& path) {
  struct stat status {};
  if (path.empty() || stat(path.c_str(), &status) != 0) return 0;
  return static_cast<uint32_t>(status.st_mtime);
}

std::string Demangled(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> readable(
      abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
  return status == 0 && readable ? std::string(readable.get()) : std::string(name);
}

// The process's modules with their symbol and line tables, opened at the first crash so that
// modules loaded late are known too.
struct SymbolEngine {
  std::mutex mutex;
  Dwfl* session = nullptr;
  char* debuginfoPath = nullptr;
  Dwfl_Callbacks callbacks{};
};

// Separate debug files are looked for on this machine only, by build id (/usr/lib/debug): a crash
// report never waits for a debug information server on the network.
int FindLocalDebuginfo(Dwfl_Module* module, void** userData, const char* moduleName,
                       Dwarf_Addr base, const char* fileName, const char* debugLink,
                       GElf_Word debugLinkCrc, char** debuginfoFileName) {
  return dwfl_build_id_find_debuginfo(module, userData, moduleName, base, fileName, debugLink,
                                      debugLinkCrc, debuginfoFileName);
}

SymbolEngine& Engine() {
  // Never destroyed: a report written while the process is ending still needs it.
  static SymbolEngine* const engine = new SymbolEngine();
  return *engine;
}

// The symbol and the source line of an address, as far as the tables know them.
struct SourcePlace {
  std::string symbol;
  std::uintptr_t displacement = 0;
  std::string file;
  int line = 0;
};

// The line of an address found by going through the compilation units themselves: the address
// index that the quicker lookup relies on is not written by every compiler (clang leaves out
// .debug_aranges).
void FindLineInUnits(Dwfl_Module* module, Dwarf_Addr address, SourcePlace& place) {
  Dwarf_Addr bias = 0;
  for (Dwarf_Die* unit = dwfl_module_nextcu(module, nullptr, &bias); unit != nullptr;
       unit = dwfl_module_nextcu(module, unit, &bias)) {
    const Dwarf_Addr inUnit = address - bias;
    Dwarf_Addr base = 0;
    Dwarf_Addr start = 0;
    Dwarf_Addr end = 0;
    bool covered = false;
    for (ptrdiff_t next = dwarf_ranges(unit, 0, &base, &start, &end); next > 0 && !covered;
         next = dwarf_ranges(unit, next, &base, &start, &end)) {
      covered = inUnit >= start && inUnit < end;
    }
    if (!covered) continue;
    Dwarf_Line* line = dwarf_getsrc_die(unit, inUnit);
    int number = 0;
    const char* file = line != nullptr ? dwarf_linesrc(line, nullptr, nullptr) : nullptr;
    if (file != nullptr && dwarf_lineno(line, &number) == 0) {
      place.file = fs::path(file).filename().string();
      place.line = number;
    }
    return;
  }
}

SourcePlace LookUp(std::uintptr_t pc, std::uintptr_t lookup) {
  SourcePlace place;
  SymbolEngine& engine = Engine();
  std::lock_guard lock(engine.mutex);
  if (engine.session == nullptr) return place;
  Dwfl_Module* module = dwfl_addrmodule(engine.session, lookup);
  if (module == nullptr) return place;
  GElf_Off offset = 0;
  GElf_Sym symbol{};
  if (const char* name =
          dwfl_module_addrinfo(module, lookup, &offset, &symbol, nullptr, nullptr, nullptr)) {
    place.symbol = Demangled(name);
    place.displacement = offset + (pc - lookup);
  }
  if (Dwfl_Line* line = dwfl_module_getsrc(module, lookup)) {
    int number = 0;
    if (const char* file = dwfl_lineinfo(line, nullptr, &number, nullptr, nullptr, nullptr)) {
      place.file = fs::path(file).filename().string();
      place.line = number;
    }
  } else {
    FindLineInUnits(module, lookup, place);
  }
  return place;
}

}  // namespace

void InitializeSymbols() {
  SymbolEngine& engine = Engine();
  std::lock_guard lock(engine.mutex);
  if (engine.session != nullptr) return;
  engine.callbacks.find_elf = dwfl_linux_proc_find_elf;
  engine.callbacks.find_debuginfo = FindLocalDebuginfo;
  engine.callbacks.debuginfo_path = &engine.debuginfoPath;
  Dwfl* session = dwfl_begin(&engine.callbacks);
  if (session == nullptr) return;
  dwfl_report_begin(session);
  const bool reported = dwfl_linux_proc_report(session, getpid()) == 0;
  if (dwfl_report_end(session, nullptr, nullptr) != 0 || !reported) {
    dwfl_end(session);
    return;
  }
  engine.session = session;
}

std::u16string DescribeAddress(const CapturedFrame& frame, SeenModules& seen,
                               std::vector<std::u16string>& moduleLines) {
  const std::uintptr_t lookup = frame.returnAddress && frame.pc > 0 ? frame.pc - 1 : frame.pc;
  const std::optional<ModuleInfo> module = FindModule(lookup);
  if (!module) return FormatReportText("0x%016llX", static_cast<unsigned long long>(frame.pc));

  const std::u16string shortName = WidenText(fs::path(module->path).filename().string());
  if (std::find(seen.begin(), seen.end(), module->base) == seen.end()) {
    seen.push_back(module->base);
    std::u16string line = shortName;
    line += FormatReportText("  base 0x%016llX size 0x%X timestamp 0x%08X",
                             static_cast<unsigned long long>(module->base),
                             static_cast<unsigned>(module->size), ModificationTime(module->path));
    const std::u16string version = FileVersionText(module->path);
    if (!version.empty()) line += u" version " + version;
    if (!module->buildId.empty()) line += u" build-id " + WidenText(module->buildId);
    moduleLines.push_back(std::move(line));
  }

  std::u16string text = shortName;
  const SourcePlace place = LookUp(frame.pc, lookup);
  if (!place.symbol.empty()) {
    text += u"!" + WidenText(place.symbol);
    text += FormatReportText("+0x%llX", static_cast<unsigned long long>(place.displacement));
  }
  if (!place.file.empty())
    text += u"  [" + WidenText(place.file) + FormatReportText(":%u", place.line) + u"]";
  if (place.symbol.empty())
    text += FormatReportText("+0x%llX", static_cast<unsigned long long>(frame.pc - module->base));
  return text;
}

void WalkStack(const std::vector<CapturedFrame>& frames, std::size_t skip, SeenModules& seen,
               CrashDetails& details) {
  InitializeSymbols();
  for (std::size_t i = skip; i < frames.size() && i < skip + kMaxReportedFrames; ++i) {
    if (frames[i].pc == 0) break;
    details.stackFrames.push_back(DescribeAddress(frames[i], seen, details.modules));
  }
  if (details.location.empty() && !details.stackFrames.empty())
    details.location = details.stackFrames.front();
}

std::u16string FileVersionText(const fs::path& path) {
  static const std::string executable = ExecutablePath();
  if (path.empty() || executable.empty() || path != executable) return {};
  return WidenText(CRL_BUILD_VERSION);
}

}  // namespace crl::platform
