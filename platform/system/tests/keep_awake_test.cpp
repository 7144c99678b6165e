#include "platform/system/keep_awake.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/system/scripted_power_backend.h"
#include "platform/testing/scoped_environment.h"

namespace crl::platform {
namespace {

using PowerCall = ScriptedPowerRequestBackend::Call;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

MATCHER_P(AcquireFor, reason, "") {
  return arg.kind == PowerCall::Kind::kAcquire && arg.reason == std::u16string(reason);
}
MATCHER_P(ReleaseOf, handle, "") {
  return arg.kind == PowerCall::Kind::kRelease && arg.handle == handle;
}

class KeepAwakeTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetPowerRequestBackend(power_); }
  void TearDown() override { SetPowerRequestBackend(previous_); }

  std::shared_ptr<ScriptedPowerRequestBackend> power_ =
      std::make_shared<ScriptedPowerRequestBackend>();
  std::shared_ptr<PowerRequestBackend> previous_;
};

TEST_F(KeepAwakeTest, AnEmptyReasonReportsTheDefaultText) {
  KeepAwakeRequest request(u"");
  EXPECT_FALSE(request.IsActive());
  EXPECT_EQ(request.Reason(), u"Corlane background processing");
  power_->QueueAnswer(true);
  EXPECT_TRUE(request.SetActive(true));
  EXPECT_THAT(power_->Calls(), ElementsAre(AcquireFor(u"Corlane background processing")));
}

TEST_F(KeepAwakeTest, SwitchingToTheCurrentStateAsksNothing) {
  KeepAwakeRequest request(u"Exporting");
  EXPECT_TRUE(request.SetActive(false));
  power_->QueueAnswer(true);
  EXPECT_TRUE(request.SetActive(true));
  EXPECT_TRUE(request.SetActive(true));
  EXPECT_THAT(power_->Calls(), ElementsAre(AcquireFor(u"Exporting")));
  EXPECT_THAT(power_->HeldHandles(), ElementsAre(1));
}

TEST_F(KeepAwakeTest, ARefusedRequestStaysReleasedAndMayBeAskedAgain) {
  KeepAwakeRequest request(u"Exporting");
  power_->QueueAnswer(false);
  EXPECT_FALSE(request.SetActive(true));
  EXPECT_FALSE(request.IsActive());
  EXPECT_TRUE(request.SetActive(false));
  power_->QueueAnswer(true);
  EXPECT_TRUE(request.SetActive(true));
  EXPECT_TRUE(request.IsActive());
  EXPECT_EQ(power_->Calls().size(), 2u);
}

TEST_F(KeepAwakeTest, ReleasingReportsTheSystemsAnswerButReleasesEitherWay) {
  KeepAwakeRequest request(u"Exporting");
  power_->QueueAnswer(true);
  ASSERT_TRUE(request.SetActive(true));
  power_->QueueAnswer(false);
  EXPECT_FALSE(request.SetActive(false));
  EXPECT_FALSE(request.IsActive());
  EXPECT_THAT(power_->HeldHandles(), IsEmpty());
}

TEST_F(KeepAwakeTest, DestroyingAnActiveRequestReleasesIt) {
  {
    KeepAwakeRequest request(u"Exporting");
    power_->QueueAnswer(true);
    ASSERT_TRUE(request.SetActive(true));
  }
  EXPECT_THAT(power_->Calls(), ElementsAre(AcquireFor(u"Exporting"), ReleaseOf(1)));
  EXPECT_THAT(power_->HeldHandles(), IsEmpty());
}

TEST_F(KeepAwakeTest, ANewReasonRenewsAnActiveRequest) {
  KeepAwakeRequest request(u"Exporting");
  power_->QueueAnswer(true);
  ASSERT_TRUE(request.SetActive(true));
  power_->QueueAnswer(true);
  power_->QueueAnswer(true);
  EXPECT_TRUE(request.SetReason(u"Building previews"));
  EXPECT_TRUE(request.SetReason(u"Building previews"));  // unchanged: nothing asked
  EXPECT_TRUE(request.SetReason(u""));                   // ignored
  EXPECT_EQ(request.Reason(), u"Building previews");
  EXPECT_THAT(power_->Calls(), ElementsAre(AcquireFor(u"Exporting"), ReleaseOf(1),
                                           AcquireFor(u"Building previews")));
  EXPECT_THAT(power_->HeldHandles(), ElementsAre(2));
}

TEST_F(KeepAwakeTest, ANewReasonOnAReleasedRequestIsOnlyStored) {
  KeepAwakeRequest request(u"Exporting");
  EXPECT_TRUE(request.SetReason(u"Preparing files"));
  EXPECT_THAT(power_->Calls(), IsEmpty());
  power_->QueueAnswer(true);
  ASSERT_TRUE(request.SetActive(true));
  EXPECT_THAT(power_->Calls(), ElementsAre(AcquireFor(u"Preparing files")));
}

TEST_F(KeepAwakeTest, ARenewalThatIsRefusedLeavesTheRequestReleased) {
  KeepAwakeRequest request(u"Exporting");
  power_->QueueAnswer(true);
  ASSERT_TRUE(request.SetActive(true));
  power_->QueueAnswer(true);
  power_->QueueAnswer(false);
  EXPECT_FALSE(request.SetReason(u"Building previews"));
  EXPECT_FALSE(request.IsActive());
  EXPECT_THAT(power_->HeldHandles(), IsEmpty());
}

TEST_F(KeepAwakeTest, RequestsAreIndependentAndReleasedWhereTheyWereMade) {
  KeepAwakeRequest exporting(u"Exporting");
  KeepAwakeRequest previews(u"Previews");
  power_->QueueAnswer(true);
  power_->QueueAnswer(true);
  ASSERT_TRUE(exporting.SetActive(true));
  ASSERT_TRUE(previews.SetActive(true));
  auto other = std::make_shared<ScriptedPowerRequestBackend>();
  SetPowerRequestBackend(other);
  power_->QueueAnswer(true);
  EXPECT_TRUE(exporting.SetActive(false));
  EXPECT_THAT(power_->HeldHandles(), ElementsAre(2));
  EXPECT_THAT(other->Calls(), IsEmpty());
  power_->QueueAnswer(true);
}

TEST(KeepAwakeUnavailableTest, WithoutAServiceEveryRequestIsRefused) {
  std::shared_ptr<PowerRequestBackend> previous = SetPowerRequestBackend(nullptr);
  KeepAwakeRequest request(u"Exporting");
  EXPECT_FALSE(request.SetActive(true));
  EXPECT_FALSE(request.IsActive());
  SetPowerRequestBackend(previous);
}

TEST(KeepAwakeUnavailableTest, LogindWithoutASystemBusRefuses) {
  testing::ScopedEnvironment bus("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/crl-bus");
  std::shared_ptr<PowerRequestBackend> previous =
      SetPowerRequestBackend(MakeLogindPowerRequestBackend());
  KeepAwakeRequest request(u"Exporting");
  EXPECT_FALSE(request.SetActive(true));
  EXPECT_FALSE(request.IsActive());
  SetPowerRequestBackend(previous);
}

}  // namespace
}  // namespace crl::platform
