#include "ui/controls/fields/path_field.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/testing/controls_fixture.h"

namespace crl::ui {
namespace {

class PathFieldTest : public testing::ControlsTest {};

TEST_F(PathFieldTest, KindsChooseTheirTextsAndOverflow) {
  struct Case {
    int32_t kind;
    const char16_t* name;
    const char16_t* tooltip;
    TextOverflow overflow;
  };
  const Case cases[] = {
      {0, u"Browse for File", u"Choose a file...", TextOverflow::kMiddleEllipsis},
      {1, u"Browse for Folder", u"Choose a folder...", TextOverflow::kMiddleEllipsis},
      {2, u"Choose Output File", u"Choose an output file...", TextOverflow::kLeadingEllipsis},
      {7, u"Browse for File", u"Choose a file...", TextOverflow::kMiddleEllipsis},
  };
  for (const Case& c : cases) {
    PathField field(static_cast<PathFieldKind>(c.kind));
    EXPECT_EQ(field.browseButton->accessibleName, c.name);
    EXPECT_EQ(field.browseButton->tooltipText, c.tooltip);
    EXPECT_EQ(field.textBox->overflow, c.overflow);
    EXPECT_FALSE(field.textBox->clearButton);
  }
}

TEST_F(PathFieldTest, ReportsChangesSubmitAndBrowse) {
  auto field = std::make_shared<PathField>(PathFieldKind::kFolder);
  std::vector<std::string> log;
  field->onPathChanged = [&](const std::u16string& p) { log.push_back("changed " + std::to_string(p.size())); };
  field->onPathSubmit = [&] { log.push_back("submit"); };
  field->onBrowse = [&] { log.push_back("browse"); };
  Show(field, 400, 60);
  field->Arrange({0, 0, 300, 32});
  EXPECT_TRUE(field->SetPath(u"/media/clips"));
  EXPECT_TRUE(field->SetPath(u"/media/clips"));
  EXPECT_EQ(field->Path(), u"/media/clips");
  EXPECT_FALSE(field->SetPath(std::u16string(u"/media/a\0b", 10)));
  EXPECT_EQ(field->Path(), u"/media/clips") << "a path with a NUL is refused whole";
  KeyEvent enter = Key(13);
  field->textBox->OnKeyDown(enter);
  const Rect b = field->browseButton->bounds;
  PointerEvent click = PointerAt({b.x + 5, b.y + 5});
  field->browseButton->OnPointerDown(click);
  field->browseButton->OnPointerUp(click);
  EXPECT_EQ(log, (std::vector<std::string>{"changed 12", "submit", "browse"}));
}

TEST_F(PathFieldTest, TheButtonTakesThirtyUnitsAndAllOfANarrowField) {
  auto field = std::make_shared<PathField>();
  Show(field, 400, 60);
  struct Case {
    float width;
    Rect box;
    Rect button;
  };
  const Case cases[] = {
      {300, {0, 0, 268, 32}, {270, 0, 30, 32}},
      {24, {0, 0, 0, 32}, {0, 0, 24, 32}},
  };
  for (const Case& c : cases) {
    field->OnArrange({0, 0, c.width, 32});
    EXPECT_EQ(field->textBox->bounds, c.box) << c.width;
    EXPECT_EQ(field->browseButton->bounds, c.button) << c.width;
  }
  EXPECT_GE(field->GetMinimumSize().height, 32) << "as tall as the text box needs";
}

}  // namespace
}  // namespace crl::ui
