#include "platform/notifications/desktop_notifier.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/identity/app_identity.h"
#include "platform/language/translate.h"
#include "platform/language/ui_language.h"
#include "platform/notifications/scripted_notification_backend.h"
#include "platform/notifications/tests/scripted_windows.h"

namespace crl::platform {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Call = ScriptedNotificationBackend::Call;

constexpr NativeWindowHandle kWindow = 0x4200001;
constexpr NativeWindowHandle kOtherWindow = 0x4200002;

Call Close(NotificationId id) {
  return Call{Call::Kind::kClose, {}, id};
}

class DesktopNotifierTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previousNotifications_ = SetNotificationBackend(server_);
    previousWindows_ = SetWindowActivationBackend(windows_);
    windows_->Open(kWindow);
    windows_->Open(kOtherWindow);
  }
  void TearDown() override {
    SetNotificationBackend(previousNotifications_);
    SetWindowActivationBackend(previousWindows_);
    SetTranslator({});
    SetLanguageSetting(u"auto");
  }

  // Shows a notification that the server takes, and returns its id.
  NotificationId ShowOne(DesktopNotifier& notifier) {
    server_->QueueAnswer(true);
    EXPECT_TRUE(notifier.Show(u"Export finished", u"Trailer.mp4 is ready."));
    const auto calls = server_->Calls();
    return calls.empty() ? 0 : calls.back().id;
  }
  std::vector<Call> CloseCalls() const {
    std::vector<Call> closes;
    for (const Call& call : server_->Calls()) {
      if (call.kind == Call::Kind::kClose) closes.push_back(call);
    }
    return closes;
  }

  std::shared_ptr<ScriptedNotificationBackend> server_ =
      std::make_shared<ScriptedNotificationBackend>();
  std::shared_ptr<testing::ScriptedWindows> windows_ = std::make_shared<testing::ScriptedWindows>();
  std::shared_ptr<NotificationBackend> previousNotifications_;
  std::shared_ptr<WindowActivationBackend> previousWindows_;
};

TEST_F(DesktopNotifierTest, ShowHandsTheTextsToTheServerUnderTheProgramsName) {
  DesktopNotifier notifier;
  notifier.AttachWindow(kWindow);
  ASSERT_TRUE(notifier.IsAvailable());
  ShowOne(notifier);

  NotificationRequest expected;
  expected.appName = crl::ui::CurrentAppIdentity().displayName;
  expected.title = u"Export finished";
  expected.message = u"Trailer.mp4 is ready.";
  expected.replaces = 0;
  expected.timeoutMs = 10000;
  EXPECT_THAT(server_->Calls(), ElementsAre(Call{Call::Kind::kNotify, expected, 1}));
}

TEST_F(DesktopNotifierTest, ShowRefusesEmptyTextsAndMissingWindowsWithoutAskingTheServer) {
  struct Case {
    const char* name;
    NativeWindowHandle window;
    std::u16string title;
    std::u16string message;
  };
  const Case cases[] = {
      {"empty title", kWindow, u"", u"Done."},
      {"empty message", kWindow, u"Export", u""},
      {"no window attached", kNoOwnerWindow, u"Export", u"Done."},
      {"handle that is no window", 0x999, u"Export", u"Done."},
  };
  for (const Case& c : cases) {
    DesktopNotifier notifier;
    notifier.AttachWindow(c.window);
    server_->QueueAnswer(true);
    EXPECT_FALSE(notifier.Show(c.title, c.message)) << c.name;
  }
  EXPECT_THAT(server_->Calls(), IsEmpty());
}

TEST_F(DesktopNotifierTest, TextsAreTranslatedAndAnEmptyTranslationIsRefused) {
  SetLanguageSetting(u"de");
  SetTranslator([](std::u16string_view text) -> std::u16string {
    if (text == u"Export finished") return u"Export beendet";
    if (text == u"Hidden") return u"";
    return std::u16string(text);
  });
  DesktopNotifier notifier;
  notifier.AttachWindow(kWindow);
  ShowOne(notifier);
  ASSERT_EQ(server_->Calls().size(), 1u);
  EXPECT_EQ(server_->Calls()[0].request.title, u"Export beendet");

  server_->QueueAnswer(true);
  EXPECT_FALSE(notifier.Show(u"Hidden", u"Done."));
  EXPECT_EQ(server_->Calls().size(), 1u);
}

TEST_F(DesktopNotifierTest, LongTextsAreCutWithoutSplittingASurrogatePair) {
  // U+1F3AC as a pair whose first half would be the 63rd unit of the title.
  const std::u16string title = std::u16string(62, u'a') + u"\U0001F3AC" + u"tail";
  const std::u16string message(300, u'm');
  DesktopNotifier notifier;
  notifier.AttachWindow(kWindow);
  server_->QueueAnswer(true);
  ASSERT_TRUE(notifier.Show(title, message));
  const NotificationRequest sent = server_->Calls().at(0).request;
  EXPECT_EQ(sent.title, std::u16string(62, u'a'));
  EXPECT_EQ(sent.message, std::u16string(255, u'm'));
}

TEST_F(DesktopNotifierTest, ASecondShowReplacesTheFirstAndRestartsTheLifetime) {
  DesktopNotifier notifier;
  notifier.AttachWindow(kWindow);
  const NotificationId first = ShowOne(notifier);
  notifier.Tick(6.0);
  const NotificationId second = ShowOne(notifier);
  EXPECT_EQ(second, first);
  EXPECT_EQ(server_->Calls().back().request.replaces, first);
  EXPECT_THAT(server_->OnShow(), ElementsAre(first));

  notifier.Tick(6.0);
  notifier.Tick(5.9);
  EXPECT_THAT(CloseCalls(), IsEmpty()) << "the second Show restarted the twelve seconds";
  notifier.Tick(0.2);
  EXPECT_THAT(CloseCalls(), ElementsAre(Close(first)));
  EXPECT_THAT(server_->OnShow(), IsEmpty());

  notifier.Tick(20.0);
  EXPECT_EQ(CloseCalls().size(), 1u);
}

TEST_F(DesktopNotifierTest, ANegativeTickDoesNotExtendTheLifetime) {
  DesktopNotifier notifier;
  notifier.AttachWindow(kWindow);
  const NotificationId id = ShowOne(notifier);
  notifier.Tick(-100.0);
  notifier.Tick(11.5);
  EXPECT_THAT(CloseCalls(), IsEmpty());
  notifier.Tick(0.5);
  EXPECT_THAT(CloseCalls(), ElementsAre(Close(id)));
}

TEST_F(DesktopNotifierTest, ARefusedNotificationTakesAwayTheOneOnShow) {
  DesktopNotifier notifier;
  notifier.AttachWindow(kWindow);
  const NotificationId id = ShowOne(notifier);
  server_->QueueAnswer(false);
  EXPECT_FALSE(notifier.Show(u"Export failed", u"Disk full."));
  EXPECT_THAT(CloseCalls(), ElementsAre(Close(id)));

  // Nothing is on show now: a refusal closes nothing more, and a new one is added afresh.
  server_->QueueAnswer(false);
  EXPECT_FALSE(notifier.Show(u"Export failed", u"Disk full."));
  EXPECT_EQ(CloseCalls().size(), 1u);
  ShowOne(notifier);
  EXPECT_EQ(server_->Calls().back().request.replaces, 0u);
}

TEST_F(DesktopNotifierTest, AClickBringsTheWindowBackAndTakesTheNotificationAway) {
  struct Case {
    bool minimised;
    std::vector<std::string> windowCalls;
  };
  const Case cases[] = {
      {true, {"Restore", "BringToFront"}},
      {false, {"BringToFront"}},
  };
  for (const Case& c : cases) {
    windows_->SetMinimised(kWindow, c.minimised);
    windows_->ClearCalls();
    DesktopNotifier notifier;
    notifier.AttachWindow(kWindow);
    const NotificationId id = ShowOne(notifier);
    server_->QueueEvent({id, NotificationEvent::Kind::kClicked});
    notifier.Tick(0.0);
    EXPECT_EQ(windows_->Calls(), c.windowCalls) << "minimised " << c.minimised;
    EXPECT_EQ(CloseCalls().back(), Close(id));
    EXPECT_THAT(server_->OnShow(), IsEmpty());
  }
}

TEST_F(DesktopNotifierTest, ANotificationTheServerClosedIsNotClosedAgain) {
  DesktopNotifier notifier;
  notifier.AttachWindow(kWindow);
  const NotificationId id = ShowOne(notifier);
  server_->QueueEvent({id, NotificationEvent::Kind::kClosed});
  notifier.Tick(0.0);
  notifier.Tick(13.0);
  EXPECT_THAT(CloseCalls(), IsEmpty());
  // The next one is a new notification, not a replacement of the closed one.
  ShowOne(notifier);
  EXPECT_EQ(server_->Calls().back().request.replaces, 0u);
}

TEST_F(DesktopNotifierTest, EventsOfOtherNotificationsAreIgnored) {
  DesktopNotifier notifier;
  notifier.AttachWindow(kWindow);
  const NotificationId id = ShowOne(notifier);
  server_->QueueEvent({id + 7, NotificationEvent::Kind::kClicked});
  server_->QueueEvent({id + 7, NotificationEvent::Kind::kClosed});
  notifier.Tick(0.0);
  EXPECT_THAT(windows_->Calls(), IsEmpty());
  notifier.Tick(12.0);
  EXPECT_THAT(CloseCalls(), ElementsAre(Close(id)));
}

TEST_F(DesktopNotifierTest, ADestroyedWindowTakesTheNotificationAwayAndRefusesLaterShows) {
  DesktopNotifier notifier;
  notifier.AttachWindow(kWindow);
  const NotificationId id = ShowOne(notifier);
  windows_->Destroy(kWindow);
  EXPECT_FALSE(notifier.IsAvailable());
  notifier.Tick(0.016);
  EXPECT_THAT(CloseCalls(), ElementsAre(Close(id)));

  // A new window under the same number is not the one that was attached.
  windows_->Open(kWindow);
  server_->QueueAnswer(true);
  EXPECT_FALSE(notifier.Show(u"Export finished", u"Done."));
  EXPECT_FALSE(notifier.IsAvailable());
}

TEST_F(DesktopNotifierTest, AttachingAnotherWindowOrDestroyingTheNotifierTakesTheNotificationAway) {
  {
    DesktopNotifier notifier;
    notifier.AttachWindow(kWindow);
    const NotificationId id = ShowOne(notifier);
    notifier.AttachWindow(kWindow);
    EXPECT_THAT(CloseCalls(), IsEmpty()) << "the same window again changes nothing";
    notifier.AttachWindow(kOtherWindow);
    EXPECT_THAT(CloseCalls(), ElementsAre(Close(id)));
    EXPECT_TRUE(notifier.IsAvailable());
    ShowOne(notifier);
  }
  EXPECT_EQ(CloseCalls().size(), 2u);
  EXPECT_THAT(server_->OnShow(), IsEmpty());
}

}  // namespace
}  // namespace crl::platform
