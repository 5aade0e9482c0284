// Geometry, dialog units and text measuring with fixed metrics.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/ui.h"

namespace {

// Pins the arithmetic that layouts rest on to exact numbers: scaled integers, dialog units,
// rectangles, wrapped text and font sizes. Text is measured with fake metrics installed for the
// whole process, so the expected sizes can be worked out by hand and do not depend on installed
// fonts.
TEST(GeometryTest, MulDivRoundsHalfAwayFromZero) {
  struct Case {
    int32_t number, numerator, denominator, expected;
  };
  // 5*13/8 is 8.125 and gives 8, while 7*1/2 is 3.5 and gives 4. A zero denominator gives -1, and
  // 3000000000 wraps to -1294967296.
  std::vector<Case> cases = {{10, 6, 4, 15}, {5, 13, 8, 8}, {-5, 13, 8, -8}, {7, 1, 2, 4}, {1, 1, 0, -1},
                             {2000000000, 3, 2, static_cast<int32_t>(3000000000LL)}};
  for (const Case &c : cases) {
    EXPECT_EQ(MulDiv(c.number, c.numerator, c.denominator), c.expected) << c.number << "*" << c.numerator;
  }
}

TEST(GeometryTest, DialogUnitsUseTheFixedBaseUnits) {
  EXPECT_EQ(GetDialogBaseUnits(), (ui::kDialogBaseUnitY << 16) | ui::kDialogBaseUnitX);
  // With base units of 6 by 13, 7 across is 7*6/4 = 10.5, rounded to 11, and 21 down is 21*13/8 =
  // 34.125, cut to 34.
  EXPECT_EQ(ui::DialogRectToPixels(CRect(7, 7, 57, 21)), CRect(11, 11, 86, 34));
}

TEST(GeometryTest, RectanglesIntersectUniteAndMove) {
  CRect a(0, 0, 10, 10), b(5, 5, 20, 20), both;
  EXPECT_TRUE(both.IntersectRect(&a, &b));
  EXPECT_EQ(both, CRect(5, 5, 10, 10));
  // The two share only the edge x = 10, which belongs to the second: right and bottom edges lie
  // outside a rectangle.
  EXPECT_FALSE(both.IntersectRect(&a, CRect(10, 0, 20, 10)));
  EXPECT_TRUE(both.IsRectNull());
  EXPECT_TRUE(both.UnionRect(&a, &b));
  EXPECT_EQ(both, CRect(0, 0, 20, 20));
  both.MoveToXY(3, 4);
  EXPECT_EQ(both, CRect(3, 4, 23, 24));
  EXPECT_TRUE(both.PtInRect(CPoint(3, 4)));
  EXPECT_FALSE(both.PtInRect(CPoint(23, 4)));
  EXPECT_EQ(CPoint(MAKELPARAM(static_cast<uint32_t>(-3), 7)), CPoint(-3, 7));
}

TEST(TextMetricsTest, WordWrappingBreaksAtBlanksAsFixedWidthsSay) {
  ui::FakeTextMetrics metrics(5, 12, 1);
  metrics.SetWidth(u'i', 2);
  ui::SetTextMetrics(&metrics);
  ui::FontSpec font;
  struct Case {
    const char16_t *text;
    int32_t width;
    CSize expected;
  };
  std::vector<Case> cases = {
      {u"", -1, CSize(0, 12)},
      {u"abc", -1, CSize(15, 12)},
      {u"iii abc", -1, CSize(26, 12)},
      {u"abc def ghi", 40, CSize(35, 24)},       // "abc def" fits in 35
      {u"abc def ghi", 34, CSize(32, 24)},       // "def ghi" fits in 32
      {u"abcdefghij xy", 20, CSize(47, 24)},     // a long word stands alone
      {u"one\ntwo three", -1, CSize(45, 24)},    // line breaks always break
  };
  for (const Case &c : cases) {
    EXPECT_EQ(ui::MeasureText(font, c.text, c.width), c.expected) << Utf16ToUtf8(c.text) << " at " << c.width;
  }
  font.weight = FW_BOLD;
  EXPECT_EQ(ui::MeasureText(font, u"abc", -1), CSize(18, 12));
  // The metrics live on this test's stack, so they must be uninstalled before it returns.
  ui::SetTextMetrics(nullptr);
}

TEST(TextMetricsTest, FontHandlesDescribeTheirFontsInTheDejaVuFamilies) {
  struct Case {
    const char16_t *face;
    int pointTenths;
    std::u16string family;
    int32_t pixels;
  };
  // Pixels are points at 96 per inch: 8 points are 8*96/72 = 10.67, so 11.
  std::vector<Case> cases = {{u"MS Shell Dlg", 80, u"DejaVu Sans", 11},
                             {u"Courier New", 100, u"DejaVu Sans Mono", 13},
                             {u"DejaVu Serif", 120, u"DejaVu Serif", 16}};
  for (const Case &c : cases) {
    CFont font;
    ASSERT_TRUE(font.CreatePointFont(c.pointTenths, c.face));
    ui::FontSpec spec = ui::FontOf(font);
    EXPECT_EQ(spec.family, c.family);
    EXPECT_EQ(spec.pixelSize, c.pixels);
  }
  EXPECT_EQ(ui::FontOf(nullptr), ui::FontOf(DefaultGuiFont()));
}

}  // namespace
