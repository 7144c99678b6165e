#include "ui/views/strip/document_strip.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ui/core/virtual_keys.h"
#include "ui/render/recording_renderer.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

using Entry = DocumentStrip::Entry;

Entry Doc(uint64_t id, bool closable = true, int32_t kind = 0) {
  Entry e;
  e.id = id;
  e.title = u"Doc " + std::u16string(1, static_cast<char16_t>(u'0' + id % 10));
  e.closable = closable;
  e.kind = kind;
  return e;
}

Entry Pinned() {
  Entry e = Doc(100, false, 1);
  e.title = u"Timeline";
  return e;
}

class DocumentStripTest : public ::testing::Test {
 protected:
  DocumentStripTest() {
    ApplyStyle(DefaultThemeStyle());
    strip = std::make_shared<DocumentStrip>();
    strip->onActivated = [this](uint64_t id) { log.push_back("activated " + std::to_string(id)); };
    strip->onActiveChanging = [this](uint64_t from, uint64_t to, Element*) {
      log.push_back("changing " + std::to_string(from) + ">" + std::to_string(to));
    };
  }
  void Lay(float width = 1000) {
    strip->Measure({0, width, 0, 29});
    strip->Arrange({0, 0, width, 29});
  }
  Point TabMiddle(size_t index) const {
    const Rect r = strip->Layout().at(index).tab;
    return {r.x + 12, r.y + r.height / 2};
  }
  bool Press(Point p, int32_t button = 1) {
    PointerEvent e;
    e.position = p;
    e.button = button;
    return strip->OnPointerDown(e);
  }
  bool Move(Point p) {
    PointerEvent e;
    e.position = p;
    return strip->OnPointerMove(e);
  }
  bool Release(Point p, int32_t button = 1) {
    PointerEvent e;
    e.position = p;
    e.button = button;
    return strip->OnPointerUp(e);
  }
  bool Key(int32_t key, KeyMod mods = 0) {
    KeyEvent e{key, 0, mods, false};
    return strip->OnKeyDown(e);
  }
  // Runs the width animations to their end.
  void Settle() {
    for (int i = 0; i < 100 && strip->Advance(0.05); ++i) {
    }
    Lay();
  }

  std::shared_ptr<DocumentStrip> strip;
  std::vector<std::string> log;
};

TEST_F(DocumentStripTest, PinnedTabsComeFirstAndOnlyASingleAppendGrowsIn) {
  strip->SetEntries({Doc(1), Pinned(), Doc(2)});
  EXPECT_EQ(strip->Entries()[0].id, 100u);
  EXPECT_EQ(strip->ActiveId(), 100u);  // the first entry, without callbacks
  EXPECT_TRUE(log.empty());
  Lay();
  strip->SetEntries(strip->Entries());  // equal in every field: nothing, not even hover
  strip->SetEntries({Pinned(), Doc(1), Doc(2), Doc(3)});
  EXPECT_EQ(strip->AnimatedWidth(3), 0);
  EXPECT_EQ(strip->AnimatedWidth(1), strip->NaturalWidth(Doc(1)));
  strip->Advance(0.08);
  EXPECT_GT(strip->AnimatedWidth(3), 0);
  EXPECT_LT(strip->AnimatedWidth(3), strip->NaturalWidth(Doc(3)));
  Settle();
  EXPECT_EQ(strip->AnimatedWidth(3), strip->NaturalWidth(Doc(3)));
  // Two at once, or one in the middle, show at their widths at once.
  strip->SetEntries({Pinned(), Doc(1), Doc(2), Doc(3), Doc(4), Doc(5)});
  EXPECT_EQ(strip->AnimatedWidth(5), strip->NaturalWidth(Doc(5)));
  strip->SetEntries({Pinned(), Doc(1), Doc(6), Doc(2), Doc(3), Doc(4), Doc(5)});
  EXPECT_EQ(strip->AnimatedWidth(2), strip->NaturalWidth(Doc(6)));
}

TEST_F(DocumentStripTest, ClosingShrinksTheTabAndActivatesTheOneInItsPlace) {
  strip->SetEntries({Pinned(), Doc(1), Doc(2), Doc(3)});
  Lay();
  strip->Activate(2);
  log.clear();
  strip->onCloseRequested = [](uint64_t id) { return id != 3; };
  EXPECT_FALSE(strip->Close(3));
  EXPECT_FALSE(strip->Close(100));  // pinned and fixed
  EXPECT_FALSE(strip->Close(42));
  ASSERT_TRUE(strip->Close(2));
  EXPECT_EQ(strip->Entries().size(), 4u);  // still shrinking
  Settle();
  ASSERT_EQ(strip->Entries().size(), 3u);
  EXPECT_EQ(strip->ActiveId(), 3u);
  EXPECT_EQ(log, (std::vector<std::string>{"activated 3"}));
  // The fixed tab cannot be closed by keys or the middle button either.
  strip->Activate(100);
  Key(vk::kDelete);
  Key('W', kModCtrl);
  Press(TabMiddle(0), 3);
  Release(TabMiddle(0), 3);
  EXPECT_EQ(strip->Entries().size(), 3u);
  // The middle button closes a closable tab.
  Press(TabMiddle(1), 3);
  Release(TabMiddle(1), 3);
  Settle();
  EXPECT_EQ(strip->Entries().size(), 2u);
}

TEST_F(DocumentStripTest, DraggingReordersOnlyAfterTheSlopAndNeverBeforeThePinnedTabs) {
  strip->SetEntries({Pinned(), Doc(1), Doc(2), Doc(3), Doc(4)});
  Lay();
  std::vector<std::pair<size_t, size_t>> moves;
  strip->onReorder = [&](size_t from, size_t to) { moves.push_back({from, to}); };
  const Rect third = strip->Layout()[3].tab;
  // Tab 1 to just before tab 3 (left of its middle).
  Press(TabMiddle(1));
  Move({TabMiddle(1).x + 3, TabMiddle(1).y});  // within 4 units: a click so far
  Move({third.x + 2, third.y + 5});
  Release({third.x + 2, third.y + 5});
  EXPECT_EQ(moves, (std::vector<std::pair<size_t, size_t>>{{1, 2}}));
  // Back onto its own place, and far left over the pinned tab.
  Press(TabMiddle(1));
  Move({TabMiddle(1).x + 10, TabMiddle(1).y});
  Release({TabMiddle(1).x + 10, TabMiddle(1).y});
  Press(TabMiddle(2));
  Move({1, 10});
  Release({1, 10});
  EXPECT_EQ(moves, (std::vector<std::pair<size_t, size_t>>{{1, 2}, {2, 1}}));
  // A short press is a click: activation on press, nothing on release.
  log.clear();
  Press(TabMiddle(4));
  Move({TabMiddle(4).x + 4, TabMiddle(4).y});
  Release({TabMiddle(4).x + 4, TabMiddle(4).y});
  EXPECT_EQ(log, (std::vector<std::string>{"changing 2>4", "activated 4"}));
  EXPECT_EQ(moves.size(), 2u);
}

TEST_F(DocumentStripTest, TheWindowOfShownTabsKeepsThePlayingThenTheActiveDocument) {
  std::vector<Entry> many = {Pinned()};
  for (uint64_t id = 1; id <= 20; ++id) many.push_back(Doc(id));
  strip->SetEntries(many);
  Lay(500);
  ASSERT_TRUE(strip->OverflowShown());
  EXPECT_FALSE(strip->Layout()[0].hidden);
  EXPECT_TRUE(strip->Layout()[20].hidden);
  EXPECT_EQ(strip->EntryRect(20), strip->OverflowRect());
  // A hidden document made active becomes the last shown tab.
  strip->Activate(15);
  Lay(500);
  EXPECT_FALSE(strip->Layout()[15].hidden);
  EXPECT_TRUE(strip->Layout()[16].hidden);
  // A playing document stays in view before the active one.
  many[3].playing = true;
  strip->SetEntries(many);
  Lay(500);
  EXPECT_FALSE(strip->Layout()[3].hidden);
  EXPECT_EQ(strip->EntryAccessibleName(3), u"Doc 3, playing, Stop playback available");
  EXPECT_TRUE(strip->EntryAccessibleName(99).empty());
}

TEST_F(DocumentStripTest, KeysWrapAndDropsReachTheirCallbacks) {
  strip->SetEntries({Pinned(), Doc(1), Doc(2)});
  Lay();
  strip->Activate(2);
  EXPECT_TRUE(Key(vk::kRight));
  EXPECT_EQ(strip->ActiveId(), 100u);  // past the last: the first, pinned tab
  EXPECT_TRUE(Key(vk::kLeft));
  EXPECT_EQ(strip->ActiveId(), 2u);
  EXPECT_TRUE(Key(vk::kHome));
  EXPECT_EQ(strip->ActiveId(), 100u);
  EXPECT_FALSE(Key(vk::kRight, kModShift));
  EXPECT_FALSE(Key(vk::kUp));
  DragPayload clip;
  clip.kind = "clip";
  clip.data = std::make_shared<int>(7);
  DragEvent drag{{10, 10}, &clip, 0};
  EXPECT_FALSE(strip->OnDrop(drag));
  std::vector<std::string> dropped;
  strip->onDropped = [&](const DragPayload& p) { dropped.push_back(p.kind); };
  DragPayload files;
  files.kind = "files";
  files.paths = {"/tmp/a.wav"};
  DragEvent fileDrag{{10, 10}, &files, 0};
  EXPECT_TRUE(strip->OnDragEnter(fileDrag));
  EXPECT_TRUE(strip->OnDrop(fileDrag));  // only onDropped is set: it takes files too
  EXPECT_TRUE(strip->OnDrop(drag));
  EXPECT_EQ(dropped, (std::vector<std::string>{"files", "clip"}));
}

TEST_F(DocumentStripTest, TabsPaintTheirStateInTitleColourWeightAndMarks) {
  Entry unsaved = Doc(1);
  unsaved.unsaved = true;
  Entry playing = Doc(2);
  playing.playing = true;
  strip->SetEntries({Pinned(), unsaved, playing});
  strip->Activate(1);
  Lay();
  RecordingRenderer renderer;
  strip->OnPaint(renderer);
  std::vector<std::string> texts, marks;
  for (const std::string& call : renderer.TakeCalls()) {
    if (call.rfind("DrawText", 0) == 0) texts.push_back(call.substr(0, call.find(' ', 16)) + " " +
                                                          call.substr(call.find('#'), 7) +
                                                          (call.find(" bold") != std::string::npos ? " bold" : ""));
    if (call.rfind("FillCircle", 0) == 0 || call.rfind("DrawIcon", 0) == 0) {
      marks.push_back(call.substr(0, call.find(' ')) + " " + call.substr(call.rfind('#')));
    }
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"DrawText \"Timeline\" #788C98", "DrawText \"Doc 1\" #E6EEF2 bold",
                                             "DrawText \"Doc 2\" #E6C95C bold"}));
  // The unsaved dot, the active tab's cross, the stop icon in the playing colour.
  EXPECT_EQ(marks, (std::vector<std::string>{"FillCircle #22C8E0", "DrawIcon #E6EEF2", "DrawIcon #E6C95C"}));
}

}  // namespace
}  // namespace crl::ui
