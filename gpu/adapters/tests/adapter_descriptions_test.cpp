#include "gpu/adapters/adapter_descriptions.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace crl::gpu {
namespace {

constexpr std::uint64_t kGiB = 1ull << 30;

AdapterInfo Adapter(std::string name, AdapterKind kind, std::uint64_t luid,
                    std::uint64_t dedicated) {
  AdapterInfo a;
  a.name = std::move(name);
  a.kind = kind;
  a.luid = luid;
  a.vendorId = 0x10DE;
  a.deviceId = 0x2882;
  a.dedicatedVideoMemory = dedicated;
  return a;
}

AdapterInfo AtPci(AdapterInfo a, std::uint32_t bus, std::uint32_t device, std::uint32_t function) {
  a.pciBus = bus;
  a.pciDevice = device;
  a.pciFunction = function;
  return a;
}

TEST(AdapterDescriptionsTest, CleaningDropsMarksVendorWordsAndExtraBlanks) {
  const std::pair<std::string, std::string> cases[] = {
      {"NVIDIA GeForce RTX 4080 SUPER", "NVIDIA RTX 4080 SUPER"},
      {"AMD Radeon(TM) RX 7900 XT", "AMD RX 7900 XT"},
      {"Intel(R) Arc(TM)  A770  Graphics", "Intel Arc A770 Graphics"},
      {"NVIDIA GeForce", "NVIDIA GeForce"},
      {"  Tab\tand   space  ", "Tab and space"},
      {"Vendor\xC2\xAE Card\xE2\x84\xA2", "Vendor Card"},
      {"", ""},
  };
  for (const auto& [name, cleaned] : cases)
    EXPECT_EQ(CleanAdapterName(name), cleaned) << name;
}

TEST(AdapterDescriptionsTest, SoftwareAdaptersAndZeroLuidsOfferNoChoice) {
  const std::vector<AdapterInfo> adapters = {
      Adapter("Software Adapter", AdapterKind::Software, 5, 0),
      Adapter("Card", AdapterKind::Discrete, 0, kGiB)};
  EXPECT_TRUE(BuildAdapterChoices(adapters).empty());
}

TEST(AdapterDescriptionsTest, OneGpuSeenTwiceIsOneChoiceLedByTheMemberWithOutputs) {
  AdapterInfo headless =
      AtPci(Adapter("NVIDIA GeForce RTX 4060", AdapterKind::Discrete, 0x11, 8 * kGiB), 1, 0, 0);
  AdapterInfo withOutputs = headless;
  withOutputs.luid = 0x22;
  withOutputs.outputCount = 2;
  const auto choices = BuildAdapterChoices({headless, withOutputs});
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0].luid, 0x22u);
  EXPECT_EQ(choices[0].memberLuids, (std::vector<std::uint64_t>{0x11, 0x22}));
  EXPECT_EQ(choices[0].menuLabel, u"NVIDIA RTX 4060 (Ded., 8.0 GB)");
  EXPECT_TRUE(choices[0].discrete);
  EXPECT_EQ(choices[0].details,
            u"NVIDIA GeForce RTX 4060\nDedicated, 8.0 GB\nPCI 01:00.0\nID 00000000-00000022");
}

TEST(AdapterDescriptionsTest, IdenticalCardsAreToldApartByTheirPlaceOnTheBus) {
  const AdapterInfo card =
      Adapter("NVIDIA GeForce RTX 4090", AdapterKind::Discrete, 0x1, 24 * kGiB);
  AdapterInfo second = card;
  second.luid = 0x2;
  const auto choices = BuildAdapterChoices({AtPci(card, 1, 0, 0), AtPci(second, 2, 0, 0)});
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].label, choices[1].label);
  EXPECT_EQ(choices[0].menuLabel, u"NVIDIA RTX 4090 (01:00.0)");
  EXPECT_EQ(choices[1].menuLabel, u"NVIDIA RTX 4090 (02:00.0)");
}

TEST(AdapterDescriptionsTest, WithoutBusPlacesLabelsUseEnoughOfTheLuid) {
  AdapterInfo a = Adapter("Card", AdapterKind::Discrete, 0x00010000'0000ABCDull, kGiB);
  AdapterInfo b = Adapter("Card", AdapterKind::Discrete, 0x00020000'0000ABCDull, 2 * kGiB);
  const auto choices = BuildAdapterChoices({a, b});
  ASSERT_EQ(choices.size(), 2u) << "different memory sizes are different GPUs";
  EXPECT_EQ(choices[0].menuLabel, u"Card (ID 000100000000ABCD)") << "4 and 8 digits still clash";
  EXPECT_EQ(choices[1].menuLabel, u"Card (ID 000200000000ABCD)");
  AdapterInfo c = Adapter("Card", AdapterKind::Discrete, 0x1234, kGiB);
  AdapterInfo d = Adapter("Card", AdapterKind::Discrete, 0x5678, 2 * kGiB);
  const auto short_ = BuildAdapterChoices({c, d});
  EXPECT_EQ(short_[0].menuLabel, u"Card (ID 1234)");
  EXPECT_EQ(short_[1].menuLabel, u"Card (ID 5678)");
}

TEST(AdapterDescriptionsTest, EqualAdaptersWithoutBusPlacesMerge) {
  const AdapterInfo a = Adapter("Card", AdapterKind::Discrete, 0x1, kGiB);
  AdapterInfo b = a;
  b.luid = 0x2;
  const auto choices = BuildAdapterChoices({a, b});
  ASSERT_EQ(choices.size(), 1u);
  EXPECT_EQ(choices[0].memberLuids.size(), 2u);
}

TEST(AdapterDescriptionsTest, IntegratedAdaptersShowSharedMemoryAndNamelessOnesAGenericLabel) {
  AdapterInfo integrated = Adapter("Intel(R) UHD Graphics 770", AdapterKind::Integrated, 0x9, 0);
  integrated.sharedSystemMemory = 16 * kGiB;
  integrated.driverVersion = "31.0.101.4502";
  AdapterInfo nameless = Adapter("(R)(TM)", AdapterKind::Unknown, 0x7, 0);
  nameless.deviceId = 1;
  const auto choices = BuildAdapterChoices({integrated, nameless});
  ASSERT_EQ(choices.size(), 2u);
  EXPECT_EQ(choices[0].menuLabel, u"Intel UHD Graphics 770 (Int., 16.0 GB)");
  EXPECT_EQ(choices[0].details,
            u"Intel(R) UHD Graphics 770\nIntegrated, 16.0 GB\nID 00000000-00000009\nDriver "
            u"31.0.101.4502");
  EXPECT_EQ(choices[1].label, u"Graphics Adapter");
  EXPECT_EQ(choices[1].menuLabel, u"Graphics Adapter");
}

TEST(AdapterDescriptionsTest, DescriptionLineNamesKindDriverAndLevels) {
  AdapterCapabilities c;
  c.name = "Software Adapter";
  c.kind = AdapterKind::Software;
  c.featureLevelMajor = 12;
  c.featureLevelMinor = 1;
  c.shaderModelMajor = 6;
  c.shaderModelMinor = 6;
  c.bindingTier = 3;
  c.uma = true;
  EXPECT_EQ(DescribeAdapter(c),
            "Software Adapter (Software), driver unknown, FL 12_1, SM 6.6, binding tier 3, UMA, "
            "system graphics runtime");
  c.packagedRuntime = true;
  c.uma = false;
  c.driverVersion = "1.0.0.1";
  EXPECT_EQ(DescribeAdapter(c),
            "Software Adapter (Software), driver 1.0.0.1, FL 12_1, SM 6.6, binding tier 3");
}

TEST(AdapterDescriptionsTest, RequirementFailuresComeInTableOrder) {
  AdapterCapabilities c;
  c.featureLevelMajor = 11;
  c.featureLevelMinor = 1;
  c.shaderModelMajor = 6;
  c.shaderModelMinor = 5;
  c.bindingTier = 1;
  EXPECT_EQ(
      RequirementFailures(c),
      (std::vector<std::string>{"Feature level 12_0 is required; this adapter reports 11_1.",
                                "Shader Model 6.6 is required; this adapter reports 6.5.",
                                "Resource Binding Tier 2 is required; this adapter reports tier 1.",
                                "Root Signature 1.1 is required and is not supported."}));
  c.featureLevelMajor = 12;
  c.shaderModelMajor = 7;
  c.shaderModelMinor = 0;
  c.bindingTier = 2;
  c.rootSignature11 = true;
  EXPECT_TRUE(RequirementFailures(c).empty());
}

TEST(AdapterDescriptionsTest, SmallTablesAnswerEveryValue) {
  const std::pair<int, std::uint32_t> bytes[] = {
      {0, 0},  {1, 4},  {5, 4},  {6, 8},  {7, 8},  {8, 16}, {9, 1},  {10, 2}, {11, 2},
      {12, 2}, {13, 4}, {15, 2}, {18, 0}, {19, 0}, {21, 4}, {22, 0}, {999, 0}};
  for (const auto& [format, size] : bytes) {
    EXPECT_EQ(BytesPerPixel(static_cast<TextureFormat>(format)), size) << format;
  }
  EXPECT_STREQ(QueueKindName(QueueKind::VideoEncode), "VideoEncode");
  EXPECT_STREQ(QueueKindName(static_cast<QueueKind>(6)), "Unknown");
  EXPECT_STREQ(MemoryPressureName(MemoryPressure::Trimming), "trimming");
  EXPECT_STREQ(MemoryPressureName(static_cast<MemoryPressure>(4)), "unknown");
}

}  // namespace
}  // namespace crl::gpu
