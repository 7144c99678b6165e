#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gpu/runtime/runtime_creation.h"
#include "gpu/runtime/runtime_software.h"

namespace crl::gpu {
namespace {

AdapterInfo Adapter(std::int32_t index, AdapterKind kind, std::uint32_t device = 0x1000,
                    std::uint64_t memory = 8ull << 30) {
  AdapterInfo adapter;
  adapter.index = index;
  adapter.name = "Adapter " + std::to_string(index);
  adapter.kind = kind;
  adapter.vendorId = kind == AdapterKind::Software ? 0 : 0x10DE;
  adapter.deviceId = device;
  adapter.dedicatedVideoMemory = kind == AdapterKind::Discrete ? memory : 0;
  return adapter;
}

AdapterCapabilities Capable(const AdapterInfo& adapter) {
  AdapterCapabilities capabilities = SoftwareAdapterCapabilities(adapter);
  return capabilities;
}

AdapterCapabilities Weak(const AdapterInfo& adapter) {
  AdapterCapabilities capabilities = SoftwareAdapterCapabilities(adapter);
  capabilities.featureLevelMajor = 11;
  capabilities.shaderModelMinor = 5;
  capabilities.bindingTier = 1;
  capabilities.rootSignature11 = false;
  return capabilities;
}

struct Case {
  const char* name;
  std::vector<AdapterInfo> adapters;
  RuntimeOptions options;
  bool softwareAllowed = false;
  bool deviceFails = false;
  bool packaged = true;
  bool weak = false;
  // Expected: code, message (empty for success), the chosen adapter's index, details count.
  std::uint8_t code = 0;
  std::string message;
  std::int32_t adapter = -1;
  std::size_t details = 0;
};

RuntimeOptions Options(std::uint8_t preference, std::int32_t index = -1) {
  RuntimeOptions options;
  options.adapterPreference = preference;
  options.adapterIndex = index;
  return options;
}

TEST(RuntimeCreation, ChoosesAnAdapterOrRefusesWithItsSentence) {
  const AdapterInfo discrete = Adapter(0, AdapterKind::Discrete);
  const AdapterInfo integrated = Adapter(1, AdapterKind::Integrated, 0x2000);
  const AdapterInfo software = Adapter(2, AdapterKind::Software);
  const AdapterInfo softwareFirst = Adapter(0, AdapterKind::Software);
  const std::vector<AdapterInfo> all = {discrete, integrated, software};
  const std::vector<Case> cases = {
      {"automatic takes the first hardware adapter", all, Options(0), false, false, true, false, 0,
       "", 0},
      {"avoiding discrete takes the integrated one", all, Options(1), false, false, true, false, 0,
       "", 1},
      {"software when allowed", all, Options(2), true, false, true, false, 0, "", 2},
      {"software without permission", all, Options(2), false, false, true, false, 1,
       "A software adapter was requested but is not enabled. Set CRL_GPU_ALLOW_WARP=1 or pass "
       "--gpu-warp to run on the software renderer deliberately."},
      {"no adapters",
       {},
       Options(0),
       false,
       false,
       true,
       false,
       1,
       "No graphics adapter was found. The software adapter, which renders on the processor, "
       "could not be set up; restarting the editor is the usual fix."},
      {"software requested, none there",
       {discrete},
       Options(2),
       true,
       false,
       true,
       false,
       1,
       "No software adapter is available."},
      {"only a discrete card and the software adapter, avoiding discrete",
       {discrete, software},
       Options(1),
       false,
       false,
       true,
       false,
       1,
       "No hardware graphics adapter was found. The software adapter is used only when "
       "CRL_GPU_ALLOW_WARP=1 or --gpu-warp allows it."},
      {"a lone discrete card is taken even when avoiding discrete",
       {discrete},
       Options(1),
       false,
       false,
       true,
       false,
       0,
       "",
       0},
      {"only the software adapter",
       {softwareFirst},
       Options(0),
       false,
       false,
       true,
       false,
       1,
       "No hardware graphics adapter was found. The software adapter is used only when "
       "CRL_GPU_ALLOW_WARP=1 or --gpu-warp allows it."},
      {"an explicit index takes the software adapter without permission",
       {softwareFirst},
       Options(0, 0),
       false,
       false,
       true,
       false,
       0,
       "",
       0},
      {"an explicit index with the software preference still needs permission",
       {softwareFirst},
       Options(2, 0),
       false,
       false,
       true,
       false,
       1,
       "A software adapter was requested but is not enabled. Set CRL_GPU_ALLOW_WARP=1 or pass "
       "--gpu-warp to run on the software renderer deliberately."},
      {"an index that no longer exists", all, Options(0, 7), false, false, true, false, 4,
       "The requested adapter no longer exists."},
      {"no device at feature level 12_0", all, Options(0), false, true, true, false, 1,
       "This adapter could not make a graphics device at feature level 12_0.", 0, 1},
      {"the built-in renderer could not start", all, Options(0), false, true, false, false, 7,
       "The graphics runtime could not be initialized. This program draws through the software "
       "renderer built into it, but that renderer could not start. Reinstalling the application "
       "restores it.",
       0, 0},
      {"a hardware adapter below the minimum", all, Options(0), false, false, true, true, 1,
       "This graphics adapter does not meet the minimum requirements.", 0, 4},
      {"the software adapter is exempt from the minimum", all, Options(2), true, false, true, true,
       0, "", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CreationEnvironment environment;
    environment.adapters = c.adapters;
    environment.softwareAllowed = c.softwareAllowed;
    environment.packagedRuntimeLoaded = c.packaged;
    environment.createDevice = [&](const AdapterInfo&, int) { return !c.deviceFails; };
    environment.probe = c.weak ? Weak : Capable;
    RuntimeError error;
    error.code = 99;
    const auto runtime = CreateRuntimeIn(environment, c.options, &error);
    EXPECT_EQ(error.code, c.code);
    if (c.message.empty()) {
      ASSERT_NE(runtime, nullptr);
      EXPECT_EQ(runtime->Capabilities().index, c.adapter);
      EXPECT_TRUE(error.message.empty());
      continue;
    }
    EXPECT_EQ(runtime, nullptr);
    EXPECT_EQ(error.message, c.message);
    EXPECT_EQ(error.details.size(), c.details);
    EXPECT_EQ(error.adapter.index, c.adapter);
  }
}

TEST(RuntimeCreation, TheDebugLayerIsActiveOnlyWhenTheFirstAttemptMadeTheDevice) {
  const std::vector<AdapterInfo> adapters = {Adapter(0, AdapterKind::Discrete)};
  RuntimeOptions options;
  options.enableDebugLayer = 1;
  struct Row {
    bool debugInterface;
    bool firstAttemptFails;
    bool made;
    bool active;
  };
  for (const Row& row : {Row{true, false, true, true}, Row{true, true, true, false},
                         Row{false, false, true, false}, Row{false, true, false, false}}) {
    CreationEnvironment environment;
    environment.adapters = adapters;
    environment.debugInterfaceAvailable = row.debugInterface;
    environment.createDevice = [&](const AdapterInfo&, int attempt) {
      return !(row.firstAttemptFails && attempt == 1);
    };
    environment.probe = Capable;
    const auto runtime = CreateRuntimeIn(environment, options, nullptr);
    ASSERT_EQ(runtime != nullptr, row.made);
    if (!runtime) continue;
    EXPECT_TRUE(runtime->Capabilities().debugLayerRequested);
    EXPECT_EQ(runtime->Capabilities().debugLayerActive, row.active);
  }
}

TEST(RuntimeCreation, IdenticalCardsAreBothMarkedAndKept) {
  std::vector<AdapterInfo> adapters = {
      Adapter(0, AdapterKind::Discrete), Adapter(1, AdapterKind::Discrete),
      Adapter(2, AdapterKind::Discrete, 0x1000, 4ull << 30), Adapter(3, AdapterKind::Software),
      Adapter(4, AdapterKind::Software)};
  MarkDuplicateAdapters(adapters);
  ASSERT_EQ(adapters.size(), 5u);
  EXPECT_TRUE(adapters[0].duplicate);
  EXPECT_TRUE(adapters[1].duplicate);
  EXPECT_FALSE(adapters[2].duplicate);  // other memory size
  EXPECT_FALSE(adapters[3].duplicate);  // software adapters are never marked
  EXPECT_FALSE(adapters[4].duplicate);
}

TEST(RuntimeCreation, ThisMachineOffersTheSoftwareAdapterOnRequest) {
  const std::vector<AdapterInfo> adapters = ListAdapters();
  ASSERT_EQ(adapters.size(), 1u);
  EXPECT_EQ(adapters[0].name, "Software Adapter");
  EXPECT_EQ(adapters[0].kind, AdapterKind::Software);
  EXPECT_EQ(adapters[0].index, 0);

  RuntimeOptions software;
  software.adapterPreference = 2;
  SetSoftwareAdapterSwitch(true);
  RuntimeError error;
  error.code = 3;
  const auto runtime = CreateRuntime(software, &error);
  SetSoftwareAdapterSwitch(false);
  ASSERT_NE(runtime, nullptr);
  EXPECT_EQ(error.code, 0);
  EXPECT_EQ(runtime->Capabilities().name, "Software Adapter");
  EXPECT_FALSE(runtime->Capabilities().videoDevice);
  EXPECT_TRUE(runtime->Capabilities().decodeCodecs.empty());
  // The interface renderer names its preferred adapter by index.
  RuntimeOptions byIndex;
  byIndex.adapterIndex = 0;
  EXPECT_NE(CreateRuntime(byIndex), nullptr);
}

}  // namespace
}  // namespace crl::gpu
