#include "platform/dialogs/message_box.h"

#include <gtest/gtest.h>

#include "platform/dialogs/scripted_message_box.h"

namespace crl::platform {
namespace {

using B = MessageBoxButtons;
using R = MessageBoxResult;

TEST(MessageBoxRequestTest, NewRequestIsAnOkInformationBoxWithoutLabels) {
  const MessageBoxRequest request;
  EXPECT_EQ(request.buttons, B::Ok);
  EXPECT_EQ(request.icon, MessageBoxIcon::Information);
  EXPECT_EQ(request.defaultButton, 0);
  EXPECT_TRUE(request.buttonLabels.empty());
}

TEST(MessageBoxButtonResultsTest, EachSetAnswersInButtonOrder) {
  const struct {
    B buttons;
    std::vector<R> expected;
  } cases[] = {
      {B::Ok, {R::Ok}},
      {B::YesNo, {R::Yes, R::No}},
      {B::YesNoCancel, {R::Yes, R::No, R::Cancel}},
      {B::OkCancel, {R::Ok, R::Cancel}},
      {static_cast<B>(4), {}},
      {static_cast<B>(-1), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MessageBoxButtonResults(c.buttons), c.expected)
        << "buttons " << static_cast<int>(c.buttons);
  }
}

struct LayoutCase {
  const char* name;
  B buttons;
  std::int32_t defaultButton;
  std::vector<std::u16string> labels;
  std::vector<R> results;
  std::vector<std::u16string> shownLabels;
  std::size_t shownDefault;
  R dismiss;
};

TEST(LayOutMessageBoxTest, AppliesLabelDefaultAndDismissRules) {
  const LayoutCase cases[] = {
      {"no labels: standard captions",
       B::YesNoCancel,
       0,
       {},
       {R::Yes, R::No, R::Cancel},
       {},
       0,
       R::Cancel},
      {"too few labels: standard captions",
       B::YesNoCancel,
       0,
       {u"Save", u"Discard"},
       {R::Yes, R::No, R::Cancel},
       {},
       0,
       R::Cancel},
      {"extra labels are dropped",
       B::YesNoCancel,
       0,
       {u"Save", u"Discard", u"Back", u"Extra"},
       {R::Yes, R::No, R::Cancel},
       {u"Save", u"Discard", u"Back"},
       0,
       R::Cancel},
      {"one label for Ok", B::Ok, 0, {u"Got it"}, {R::Ok}, {u"Got it"}, 0, R::Ok},
      {"YesNo without Cancel still dismisses as Cancel",
       B::YesNo,
       1,
       {u"Keep", u"Drop"},
       {R::Yes, R::No},
       {u"Keep", u"Drop"},
       1,
       R::Cancel},
      {"OkCancel dismisses as Cancel", B::OkCancel, 0, {}, {R::Ok, R::Cancel}, {}, 0, R::Cancel},
      {"third default on two buttons falls back to the first",
       B::YesNo,
       2,
       {u"A", u"B"},
       {R::Yes, R::No},
       {u"A", u"B"},
       0,
       R::Cancel},
      {"third default on three buttons",
       B::YesNoCancel,
       2,
       {},
       {R::Yes, R::No, R::Cancel},
       {},
       2,
       R::Cancel},
      {"negative default", B::OkCancel, -1, {}, {R::Ok, R::Cancel}, {}, 0, R::Cancel},
      {"huge default", B::OkCancel, 1 << 30, {}, {R::Ok, R::Cancel}, {}, 0, R::Cancel},
      {"unknown set is an OK box with standard captions",
       static_cast<B>(9),
       1,
       {u"A", u"B"},
       {R::Ok},
       {},
       0,
       R::Ok},
  };
  for (const auto& c : cases) {
    MessageBoxRequest request;
    request.buttons = c.buttons;
    request.defaultButton = c.defaultButton;
    request.buttonLabels = c.labels;
    const MessageBoxLayout layout = LayOutMessageBox(request);
    EXPECT_EQ(layout.results, c.results) << c.name;
    EXPECT_EQ(layout.labels, c.shownLabels) << c.name;
    EXPECT_EQ(layout.defaultButton, c.shownDefault) << c.name;
    EXPECT_EQ(layout.dismissResult, c.dismiss) << c.name;
  }
}

class RecordingBackend final : public MessageBoxBackend {
 public:
  explicit RecordingBackend(R answer) : answer_(answer) {}
  MessageBoxResult Show(NativeWindowHandle owner, const MessageBoxRequest& request) override {
    lastOwner = owner;
    lastRequest = request;
    return answer_;
  }
  NativeWindowHandle lastOwner = kNoOwnerWindow;
  MessageBoxRequest lastRequest;

 private:
  R answer_;
};

TEST(ShowMessageBoxTest, DefaultBackendIsUnavailableAndAnswersNone) {
  // Whatever the default button, an unseen box must not look like a choice.
  MessageBoxRequest request;
  request.buttons = B::YesNo;
  request.defaultButton = 1;
  EXPECT_EQ(ShowMessageBox(kNoOwnerWindow, request), R::None);
  EXPECT_EQ(UnavailableMessageBoxBackend().Show(42, request), R::None);
}

TEST(ShowMessageBoxTest, InstalledBackendAnswersAndNullRestoresUnavailable) {
  auto backend = std::make_shared<RecordingBackend>(R::No);
  const auto previous = SetMessageBoxBackend(backend);
  ASSERT_NE(previous, nullptr);

  MessageBoxRequest request;
  request.title = u"Title";
  request.text = u"Text";
  request.buttons = B::YesNo;
  EXPECT_EQ(ShowMessageBox(7, request), R::No);
  EXPECT_EQ(backend->lastOwner, 7u);
  EXPECT_EQ(backend->lastRequest, request);

  EXPECT_EQ(SetMessageBoxBackend(nullptr), backend);
  EXPECT_EQ(ShowMessageBox(kNoOwnerWindow, request), R::None);
  SetMessageBoxBackend(previous);
}

TEST(ShowAlertTest, ShowsAnOkBoxWithTheFirstButtonAsDefaultAndNoLabels) {
  auto script = std::make_shared<ScriptedMessageBoxBackend>();
  script->QueueAnswer(MessageBoxResult::Ok);
  const auto previous = SetMessageBoxBackend(script);
  ShowAlert(kNoOwnerWindow, u"Not enough memory", u"Close other programs.", MessageBoxIcon::Error);
  ShowAlert(5, u"T", u"", MessageBoxIcon::Question);
  SetMessageBoxBackend(previous);

  MessageBoxRequest expected;
  expected.title = u"Not enough memory";
  expected.text = u"Close other programs.";
  expected.icon = MessageBoxIcon::Error;
  const auto calls = script->Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].owner, kNoOwnerWindow);
  EXPECT_EQ(calls[0].request, expected);
  EXPECT_EQ(calls[1].owner, 5u);
  EXPECT_EQ(calls[1].request.icon, MessageBoxIcon::Question);
  EXPECT_EQ(calls[1].request.buttons, MessageBoxButtons::Ok);
}

}  // namespace
}  // namespace crl::platform
