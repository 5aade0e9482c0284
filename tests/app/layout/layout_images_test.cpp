// Pictures of the layout: images from resources and the Ethernet port row of
// a session's port status.
#include <functional>
#include <string>
#include <vector>

#include "app/layout/layout_names.h"
#include "core/base/four_char_code.h"
#include "platform/ui/ui_test.h"
#include "station/session/base_station_config_win.h"
#include "tests/app/layout/layout_fixture.h"

using four_char_codes::C;

namespace {

// The expected positions below are worked out from this width, so a picture of another size would
// change them as well.
constexpr int32_t kPortImageWidth = 68;

}  // namespace

// The manager is given a plain pointer to the session, which the test owns. The session must
// therefore outlive the manager, and each place that drops both resets the manager first.
class PortImageTest : public LayoutTest {
 protected:
  // Call it after MakePage, which makes a new manager without a session. A failed ASSERT here
  // leaves only this helper; the test itself goes on.
  void OpenWithPorts(int32_t count) {
    session_ = OpenSessionWithPorts(count);
    ASSERT_NE(session_, nullptr);
    manager_->SetConfigWin(session_.get());
  }
  void TearDown() override {
    manager_.reset();
    session_.reset();
    LayoutTest::TearDown();
  }
  std::unique_ptr<BaseStationConfigWin> session_;
};

// Two ports make a row of 68 + 50 + 68 = 186, so it starts at 107. With four, images are 88 apart
// and 30 more follow the WAN port: 4 * 88 + 30 = 382 starts at 9, the 20 px after the last image
// counted in.
TEST_F(PortImageTest, PortRowsForOneTwoAndFourPorts) {
  struct Case {
    int32_t ports;
    bool ok;
    const char *first;
    int32_t firstLeft;
    std::vector<int32_t> lanLefts;
  };
  // A 400-pixel page; each image is 68 wide.
  const Case cases[] = {
      {1, true, "LANPort.Image", (400 - 68) / 2, {}},
      {2, false, "WANPort.Image", (400 - 186) / 2, {107 + 68 + 50}},
      {4,
       true,
       "WANPort.Image",
       (400 - 4 * 88 - 30) / 2,
       {9 + 68 + 50, 9 + 68 + 50 + 88, 9 + 68 + 50 + 2 * 88}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ports);
    MakePage(400, 300, 120, 20);
    OpenWithPorts(c.ports);
    manager_->AddPortStatusImage(60, c.ok);
    CRect first = RectOf(c.first);
    EXPECT_EQ(first.left, c.firstLeft);
    EXPECT_EQ(first.top, 60);
    EXPECT_EQ(first.Width(), kPortImageWidth);
    for (size_t i = 0; i < c.lanLefts.size(); ++i) {
      CRect lan = RectOf("LANPort" + std::to_string(i + 1) + ".Image");
      EXPECT_EQ(lan.left, c.lanLefts[i]) << i;
      EXPECT_EQ(lan.top, 60);
    }
    // RectOf gives -1 in all four places for an unknown name, so this shows that no further LAN
    // image was made.
    EXPECT_EQ(RectOf("LANPort" + std::to_string(c.lanLefts.size() + 1) + ".Image"), CRect(-1, -1, -1, -1));
    // The cursor is set from the 60 passed, not from its old 20.
    EXPECT_EQ(manager_->CursorY(), 60 + first.Height() + 12);
    manager_.reset();
    session_.reset();
  }
}

// With an empty port status the call does nothing: the cursor stays at 20 instead of going to 60.
TEST_F(PortImageTest, NoPortStatusShowsNoPorts) {
  MakePage(400, 300, 120, 20);
  OpenWithPorts(0);
  manager_->AddPortStatusImage(60, true);
  EXPECT_EQ(manager_->Registry().size(), 1u);
  EXPECT_EQ(manager_->CursorY(), 20);
}

TEST_F(LayoutTest, ImagesAreCentredOrPlacedBesideAProperty) {
  MakePage(400, 300, 120, 20);
  // Without a place the image is centred and the cursor moves by its height, with no gap added.
  CWnd *centred = manager_->AddImage("logo", u"LanCheckPNG", u"PNGImage", nullptr, -1, 1.0, 1.0);
  ASSERT_NE(centred, nullptr);
  CRect rect = RectOf(centred);
  EXPECT_EQ(rect.left, (400 - rect.Width()) / 2);
  EXPECT_EQ(manager_->CursorY(), 20 + rect.Height());
  EXPECT_FALSE(centred->GetStyle() & SS_NOTIFY);

  CWnd *half = manager_->AddImage("small", u"LanCheckPNG", u"PNGImage", nullptr, 9, 0.5, 0.5);
  EXPECT_EQ(RectOf(half).Width(), rect.Width() / 2);
  // A static control reports clicks to its parent only with SS_NOTIFY; the image given 9 has it,
  // the one given -1 does not.
  EXPECT_TRUE(half->GetStyle() & SS_NOTIFY);

  EXPECT_EQ(manager_->AddImage("none", u"NoSuchPNG", u"PNGImage", nullptr, -1, 1.0, 1.0), nullptr);
  EXPECT_EQ(manager_->FindControl("none"), nullptr);

  CWnd *popup = manager_->AddPopup("raNm", true, nullptr, -1, false);
  int32_t cursor = manager_->CursorY();
  CWnd *beside = manager_->AddImageBesideProperty(C("raNm"), u"LanCheckPNG", u"PNGImage", -1, 2);
  ASSERT_NE(beside, nullptr);
  EXPECT_EQ(manager_->FindControl("raNm.Image"), beside);
  EXPECT_EQ(RectOf(beside).TopLeft(), CPoint(RectOf(popup).right + 8, RectOf(popup).top + 2));
  EXPECT_EQ(manager_->CursorY(), cursor);
}

// A page filled again makes its pictures and error arrows again: they share
// one icon each, so the layer's icons stay as many as after the first fill.
TEST_F(LayoutTest, PicturesAndErrorArrowsMadeAgainMakeNoNewIcons) {
  MakePage(400, 300, 120, 20);
  struct Case {
    std::string name;
    std::function<CWnd *()> add;
  } cases[] = {
      {"logo", [this] { return manager_->AddImage("logo", u"LanCheckPNG", u"PNGImage", nullptr, -1, 1.0, 1.0); }},
      {std::string("raNm") + kErrorArrowSuffix, [this] { return manager_->AddErrorArrow("raNm", CPoint(10, 10), -1); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    size_t afterFirst = 0;
    for (int fill = 0; fill < 5; ++fill) {
      CWnd *made = c.add();
      ASSERT_NE(made, nullptr);
      // The control is removed so that the next round has to make it again. The name must be the
      // one it is registered under, hence the suffix on the arrow's.
      manager_->RemoveControl(c.name);
      // The first round may load the shared icon, so counting starts after it.
      if (fill == 0) afterFirst = ui::test::IconCount();
    }
    EXPECT_EQ(ui::test::IconCount(), afterFirst);
  }
}
