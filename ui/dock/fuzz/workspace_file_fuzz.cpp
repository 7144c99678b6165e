// Reads arbitrary bytes as a workspace file. Whatever loads must save; once saved, the file must
// read back the same workspaces and save the same bytes again. (The first save may drop what the
// writer leaves out, such as empty panel states.)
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
  if (!store.Save(path)) std::abort();
  crl::ui::dock::WorkspaceStore saved = MakeStore();
  if (!saved.Load(path)) std::abort();
  const std::string first = saved.ToJson().Dump();
  if (!saved.Save(path)) std::abort();
  crl::ui::dock::WorkspaceStore again = MakeStore();
  if (!again.Load(path)) std::abort();
  if (again.ToJson().Dump() != first) std::abort();
  return 0;
}
