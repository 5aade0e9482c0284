// ImageControl and PNGImage over this suite's own pictures: a 100 x 60 PNG,
// an empty resource and one that is no PNG.
#include "app/statics/image_control.h"

#include <gtest/gtest.h>

#include "app/statics/png_image.h"
#include "core/kv/kv_errors.h"
#include "platform/res/res_table_ids.h"
#include "platform/sync/win_base.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/app/statics/controls_fixture.h"
#include "tests/support/solid_png.h"

namespace {

// The colour expected wherever the suite's 100 x 60 picture is painted.
constexpr COLORREF kPictureColor = RGB(30, 90, 200);
constexpr DWORD kNameNotFound = 1814;

struct LoadCase {
  const char *name;
  const char16_t *resource;
  const char16_t *type;
  // The expected result of both ImageControl::Load and PNGImage::Load; 0 means that the picture
  // was loaded.
  int32_t err;
};

const LoadCase kLoadCases[] = {
    {"Picture", u"Picture100x60", kPngImageType, 0},
    {"NameCaseIgnored", u"picture100X60", kPngImageType, 0},
    {"Missing", u"NoSuchPicture", kPngImageType, static_cast<int32_t>(kNameNotFound)},
    {"Empty", u"EmptyPNG", kPngImageType, kSizeErr},
    {"NoPicture", u"BrokenPNG", kPngImageType, kPngUnknownImageFormat},
};

class ImageLoad : public testing::TestWithParam<LoadCase> {};

// After any load, a failed one included, only a good picture remains.
TEST_P(ImageLoad, ReportsTheErrorAndKeepsNoPictureOnFailure) {
  const LoadCase &c = GetParam();
  ImageControl control;
  // A good picture goes in first, so that a failing second load has something to discard; on a
  // fresh object, finding no picture would prove nothing.
  ASSERT_EQ(control.Load(u"Picture100x60", kPngImageType), 0);
  EXPECT_EQ(control.Load(c.resource, c.type), c.err);
  // Without a picture the size is (-1, -1), which cannot be mistaken for a real one.
  EXPECT_EQ(control.GetScaledSize(), c.err == 0 ? CSize(100, 60) : CSize(-1, -1));

  PNGImage image;
  ASSERT_EQ(image.Load(u"Picture100x60", kPngImageType), 0);
  EXPECT_EQ(image.Load(c.resource, c.type), c.err);
  EXPECT_EQ(image.Image() != nullptr, c.err == 0);
}

INSTANTIATE_TEST_SUITE_P(Pictures, ImageLoad, testing::ValuesIn(kLoadCases),
                         [](const testing::TestParamInfo<LoadCase> &info) {
                           // The name becomes part of the test's name, so the names in the table
                           // must be unique and free of spaces and punctuation.
                           return std::string(info.param.name);
                         });

class ImageControlTest : public ControlsTest {};

TEST_F(ImageControlTest, CreationTakesTheScaledSizeAtItsTopLeftAndPaintsThePicture) {
  ImageControl control;
  ASSERT_EQ(control.Load(u"Picture100x60", kPngImageType), 0);
  // Creation reads the scaled size, so the scale is set before it: 100 x 0.5 = 50 wide and 60 x
  // 0.5 = 30 high.
  control.SetScale(0.5, 0.5);
  EXPECT_EQ(control.GetScaledSize(), CSize(50, 30));
  ASSERT_TRUE(control.Create(u"", WS_CHILD | WS_VISIBLE, CRect(20, 30, 300, 300), &host));
  ui::test::Pump();
  CRect placed;
  control.GetWindowRect(&placed);
  // GetWindowRect gives screen coordinates; they are turned into the host's to compare with the
  // rectangle asked for. Its top left (20, 30) stays, and 50 x 30 puts the other corner at (70,
  // 60).
  host.ScreenToClient(&placed);
  EXPECT_EQ(placed, CRect(20, 30, 70, 60));
  // The last pixel of the 50 x 30 picture. The host's point (72, 62) below is just past the
  // corner, yet inside the rectangle asked for, so it would show the picture if the size had not
  // been reduced.
  EXPECT_EQ(ui::test::PixelAt(&control, CPoint(49, 29)), kPictureColor);
  EXPECT_NE(ui::test::PixelAt(&host, CPoint(72, 62)), kPictureColor);
}

TEST_F(ImageControlTest, WithoutAPictureItsIconIsDrawnAt48Pixels) {
  // The icon is 32 pixels wide, so red at (46, 46) needs it enlarged to 48, and no red at (52, 52)
  // shows that it does not fill the 64 pixel control.
  std::vector<uint8_t> red = SolidPng(32, 32, 220, 0, 0);
  ImageControl control;
  control.SetIcon(CreateIconFromPng(red.data(), red.size()));
  ASSERT_TRUE(control.Create(u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 64, 64), &host));
  ui::test::Pump();
  CRect client;
  control.GetClientRect(&client);
  EXPECT_EQ(client.Size(), CSize(64, 64)) << "no picture: the size it was given";
  EXPECT_EQ(ui::test::PixelAt(&control, CPoint(46, 46)), RGB(220, 0, 0));
  EXPECT_NE(ui::test::PixelAt(&control, CPoint(52, 52)), RGB(220, 0, 0));
}

}  // namespace
