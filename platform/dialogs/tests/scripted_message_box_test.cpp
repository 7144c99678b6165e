#include "platform/dialogs/scripted_message_box.h"

#include <gtest/gtest.h>

namespace crl::platform {
namespace {

TEST(ScriptedMessageBoxTest, RecordsRequestsAndAnswersFromTheQueueThenNone) {
  auto script = std::make_shared<ScriptedMessageBoxBackend>();
  script->QueueAnswer(MessageBoxResult::Yes);
  script->QueueAnswer(MessageBoxResult::Cancel);
  const auto previous = SetMessageBoxBackend(script);

  MessageBoxRequest first;
  first.title = u"Save changes?";
  first.buttons = MessageBoxButtons::YesNoCancel;
  first.buttonLabels = {u"Save", u"Don't save", u"Cancel"};
  MessageBoxRequest second;
  second.text = u"\U0001F600";
  second.icon = MessageBoxIcon::Warning;

  EXPECT_EQ(ShowMessageBox(11, first), MessageBoxResult::Yes);
  EXPECT_EQ(ShowMessageBox(kNoOwnerWindow, second), MessageBoxResult::Cancel);
  EXPECT_EQ(ShowMessageBox(kNoOwnerWindow, second), MessageBoxResult::None);
  SetMessageBoxBackend(previous);

  const auto calls = script->Calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].owner, 11u);
  EXPECT_EQ(calls[0].request, first);
  EXPECT_EQ(calls[1].owner, kNoOwnerWindow);
  EXPECT_EQ(calls[1].request, second);
  EXPECT_EQ(calls[2].request, second);
}

}  // namespace
}  // namespace crl::platform
