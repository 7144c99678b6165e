#include "gpu/device/shared_texture_registry.h"

#include <memory>

#include <gtest/gtest.h>

#include "gpu/software/device.h"

namespace crl::ui {
namespace {

namespace soft = gpu::soft;

class SharedTextureRegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    device_ = soft::Device::Create("registry test");
    soft::TextureDesc desc;
    desc.width = 4;
    desc.height = 2;
    desc.format = soft::Format::B8G8R8A8Unorm;
    desc.bindFlags = soft::kBindShaderResource | soft::kBindRenderTarget;
    desc.miscFlags = soft::kMiscShared | soft::kMiscSharedNtHandle;
    ASSERT_EQ(device_->CreateTexture(desc, nullptr, &first_), soft::kOk);
    ASSERT_EQ(device_->CreateTexture(desc, nullptr, &second_), soft::kOk);
  }
  void TearDown() override {
    registry().Remove(first_.get());
    registry().Remove(second_.get());
  }
  static SharedTextureRegistry& registry() { return SharedTextureRegistry::Instance(); }
  soft::SharedHandle NewHandle(const std::shared_ptr<soft::Resource>& texture) {
    soft::SharedHandle handle = 0;
    EXPECT_EQ(device_->CreateSharedHandle(texture, &handle), soft::kOk);
    return handle;
  }
  static bool Opens(soft::SharedHandle handle) {
    return soft::OpenSharedResource(handle) != nullptr;
  }

  std::shared_ptr<soft::Device> device_;
  std::shared_ptr<soft::Resource> first_;
  std::shared_ptr<soft::Resource> second_;
};

TEST_F(SharedTextureRegistryTest, EveryRegistrationTakesTheNextGeneration) {
  registry().Register(first_.get(), NewHandle(first_), 4, 2, true);
  registry().Register(second_.get(), NewHandle(second_), 4, 2, false);
  const SharedTextureInfo a = registry().Lookup(first_.get());
  const SharedTextureInfo b = registry().Lookup(second_.get());
  EXPECT_GT(a.generation, 0u);
  EXPECT_EQ(b.generation, a.generation + 1);
  EXPECT_EQ(a.width, 4);
  EXPECT_EQ(a.height, 2);
  EXPECT_TRUE(a.bgra);
  EXPECT_FALSE(b.bgra);
}

TEST_F(SharedTextureRegistryTest, ANewHandleReplacesTheOldOneAndTheSameHandleIsKept) {
  const soft::SharedHandle old = NewHandle(first_);
  registry().Register(first_.get(), old, 4, 2, true);
  const std::uint64_t firstGeneration = registry().Lookup(first_.get()).generation;
  registry().Register(first_.get(), old, 4, 2, true);
  EXPECT_TRUE(Opens(old)) << "registering with the same handle closes nothing";
  EXPECT_GT(registry().Lookup(first_.get()).generation, firstGeneration);
  const soft::SharedHandle replacement = NewHandle(first_);
  registry().Register(first_.get(), replacement, 4, 2, true);
  EXPECT_FALSE(Opens(old));
  EXPECT_EQ(registry().Lookup(first_.get()).Handle(), replacement);
}

TEST_F(SharedTextureRegistryTest, RemovedAndUnknownTexturesLookUpAsZero) {
  registry().Register(first_.get(), NewHandle(first_), 4, 2, true);
  registry().Remove(first_.get());
  const SharedTextureInfo info = registry().Lookup(first_.get());
  EXPECT_EQ(info.Handle(), 0u);
  EXPECT_EQ(info.generation, 0u);
  EXPECT_EQ(info.width, 0);
  EXPECT_EQ(registry().Lookup(nullptr).generation, 0u);
  registry().Remove(nullptr);  // nothing happens
}

TEST_F(SharedTextureRegistryTest, ANullHandleLeavesTheEntryAsItWas) {
  const soft::SharedHandle handle = NewHandle(first_);
  registry().Register(first_.get(), handle, 4, 2, true);
  const std::uint64_t generation = registry().Lookup(first_.get()).generation;
  registry().Register(first_.get(), 0, 9, 9, false);
  const SharedTextureInfo info = registry().Lookup(first_.get());
  EXPECT_EQ(info.Handle(), handle);
  EXPECT_EQ(info.generation, generation);
  EXPECT_EQ(info.width, 4);
}

TEST_F(SharedTextureRegistryTest, ALookedUpHandleStaysOpenWhileTheConsumerHoldsIt) {
  const soft::SharedHandle handle = NewHandle(first_);
  registry().Register(first_.get(), handle, 4, 2, true);
  SharedTextureInfo held = registry().Lookup(first_.get());
  registry().Remove(first_.get());
  EXPECT_TRUE(Opens(held.Handle())) << "the consumer's reference keeps the handle open";
  held = {};
  EXPECT_FALSE(Opens(handle));
}

TEST_F(SharedTextureRegistryTest, EntriesCarryTheFenceOfTheirLastWrite) {
  registry().Register(first_.get(), NewHandle(first_), 4, 2, true);
  registry().SetFence(first_.get(), 0x2468, 12);
  const SharedTextureInfo info = registry().Lookup(first_.get());
  EXPECT_EQ(info.fence, 0x2468u);
  EXPECT_EQ(info.fenceValue, 12u);
  registry().SetFence(second_.get(), 0x2468, 12);  // unregistered: nothing is made
  EXPECT_EQ(registry().Lookup(second_.get()).generation, 0u);
}

}  // namespace
}  // namespace crl::ui
