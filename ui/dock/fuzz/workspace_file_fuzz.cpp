// Reads arbitrary bytes as a workspace file; whatever loads must save and load back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/fuzz_files.h"
#include "ui/dock/workspace_store.h"

namespace {

crl::ui::dock::WorkspaceStore MakeStore() {
  crl::ui::dock::WorkspaceStore store;
  store.SetPresets({{u"Edit", [] {
                      return crl::ui::dock::DockNode::MakeTabs({u"timeline", u"project"}, 0);
                    }}});
  store.ResetToPresets();
  return store;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::filesystem::path path =
      crl::platform::testing::EmptyScratchFolder() / "workspaces.json";
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  crl::ui::dock::WorkspaceStore store = MakeStore();
  if (!store.Load(path)) return 0;
  const std::string first = store.ToJson().Dump();
  if (!store.Save(path)) std::abort();
  crl::ui::dock::WorkspaceStore again = MakeStore();
  if (!again.Load(path)) std::abort();
  if (again.ToJson().Dump() != first) std::abort();
  return 0;
}
