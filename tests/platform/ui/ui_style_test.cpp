// The programs' style: what it draws looks as Fusion draws it and is painted
// on the painting thread alone, never handed to Qt's thread pool, however
// large: a tab control's frame, focus rings, headers, progress bars; also
// disabled, focused, right to left, partly repainted, on a pixmap and at two
// device pixels a pixel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/ui.h"
#include "platform/ui/ui_host.h"
#include "tests/platform/ui/qt_pool_threads.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

// Draws the same style element twice, once with the application's style and once with a separately
// created Fusion style, and compares the two images pixel by pixel. Small factories return a
// DrawElement that fills in a style option and draws one element, so a table of cases can hold
// what to draw and run it later with either style. Where the thread pool is checked, the order
// matters: the pool's threads are ended, the application's style paints, the threads are counted,
// and only then does Fusion paint. The last test shows real windows instead and checks only the
// thread count.
constexpr UINT kTabs = 100;

// The frame is inset from the image, so paint that strays outside its rectangle also shows in the
// comparison. A 300x20 image gives a frame of 296x16 at (2,3): two columns stay free on either
// side, three rows above and one below.
QImage TabFrame(const QStyle &style, const QSize &size, QTabBar::Shape shape) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0xd0, 0xe0, 0xf0));
  QStyleOptionTabWidgetFrame frame;
  frame.rect = QRect(QPoint(0, 0), size).adjusted(2, 3, -2, -1);
  frame.palette = style.standardPalette();
  frame.shape = shape;
  QPainter painter(&image);
  style.drawPrimitive(QStyle::PE_FrameTabWidget, &frame, &painter);
  return image;
}

// Whether two pixels differ by more than tolerance in a channel.
bool Differ(QRgb a, QRgb b, int tolerance) {
  // The comparison is strict, so a difference equal to the tolerance still passes: with tolerance
  // 2, channel values 100 and 102 count as alike, 100 and 103 do not.
  return std::abs(qRed(a) - qRed(b)) > tolerance || std::abs(qGreen(a) - qGreen(b)) > tolerance ||
         std::abs(qBlue(a) - qBlue(b)) > tolerance || std::abs(qAlpha(a) - qAlpha(b)) > tolerance;
}

// Where two images of one size differ first (by more than tolerance in a
// channel); empty when they do not.
std::string FirstDifference(const QImage &painted, const QImage &expected, int tolerance = 0) {
  // The bounds come from expected alone, so both images must have the same size. Pixels are device
  // pixels: at a ratio of 2 the positions reported are twice the logical ones.
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      if (Differ(painted.pixel(x, y), expected.pixel(x, y), tolerance)) {
        return std::to_string(x) + "," + std::to_string(y) + ": " +
               painted.pixelColor(x, y).name(QColor::HexArgb).toStdString() + " instead of " +
               expected.pixelColor(x, y).name(QColor::HexArgb).toStdString();
      }
    }
  }
  return {};
}

// Gives each test a start with no pool threads, so a count above zero afterwards comes from the
// test's own work.
class StyleTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Threads left from earlier work go, so that any the painting starts show.
    EndQtPoolThreads();
    // Without this baseline a thread still alive from before would be blamed on the painting under
    // test.
    ASSERT_EQ(QtPoolThreads(), 0);
  }
};

TEST_F(StyleTest, ATabFrameLooksAsFusionDrawsIt) {
  // The factory hands the new style to its caller, hence the unique_ptr; the application's style
  // belongs to QApplication and is only borrowed below.
  std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
  const struct {
    QSize size;
    QTabBar::Shape shape;
  } cases[] = {{{300, 20}, QTabBar::RoundedNorth},  {{300, 33}, QTabBar::RoundedNorth},
               {{400, 300}, QTabBar::RoundedNorth}, {{257, 541}, QTabBar::RoundedNorth},
               {{16, 14}, QTabBar::RoundedSouth},   {{400, 300}, QTabBar::RoundedSouth},
               {{400, 300}, QTabBar::RoundedWest}};
  // Compares pixels only; the thread count is left to the later tests. The smallest case, 16x14,
  // leaves a frame of just 12x10.
  for (const auto &c : cases) {
    EXPECT_EQ(FirstDifference(TabFrame(*QApplication::style(), c.size, c.shape),
                              TabFrame(*fusion, c.size, c.shape)),
              "")
        << c.size.width() << "x" << c.size.height() << " shape " << c.shape;
  }
}

// An element drawn by style with draw on a light image of size, the
// element at rect.
using DrawElement = std::function<void(const QStyle &, QPainter *, const QRect &)>;
// The image is larger than rect where the caller leaves a margin, and the whole image is compared
// later, so paint outside the element is noticed too.
QImage Drawn(const QStyle &style, const QSize &size, const QRect &rect, const DrawElement &draw) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(QColor(0xd0, 0xe0, 0xf0));
  QPainter painter(&image);
  draw(style, &painter, rect);
  return image;
}

// Option must be the class the drawn element expects: its constructor records the type that Qt's
// styles check before they use the option. The palette comes from the style that draws, not from
// the application.
template <typename Option>
Option OptionFor(const QStyle &style, const QRect &rect, QStyle::State state = QStyle::State_Enabled) {
  Option option;
  option.rect = rect;
  option.palette = style.standardPalette();
  option.state = state;
  return option;
}

DrawElement FocusRing() {
  return [](const QStyle &style, QPainter *painter, const QRect &rect) {
    // Without State_KeyboardFocusChange Fusion may leave the ring out, and two blank images would
    // then compare as equal.
    auto option = OptionFor<QStyleOptionFocusRect>(style, rect,
                                                   QStyle::State_Enabled | QStyle::State_KeyboardFocusChange);
    style.drawPrimitive(QStyle::PE_FrameFocusRect, &option, painter);
  };
}

// A range with minimum and maximum both 0 makes the bar a busy one with moving stripes; 0 to 100
// with progress 45 fills a little under half of it. The values are captured by copy because the
// returned function runs after this call has ended.
DrawElement ProgressBar(int minimum, int maximum, int progress) {
  return [=](const QStyle &style, QPainter *painter, const QRect &rect) {
    auto option =
        OptionFor<QStyleOptionProgressBar>(style, rect, QStyle::State_Enabled | QStyle::State_Horizontal);
    option.minimum = minimum;
    option.maximum = maximum;
    option.progress = progress;
    style.drawControl(QStyle::CE_ProgressBar, &option, painter);
  };
}

// The position tells the style whether the section has neighbours, which can change the lines
// drawn at its edges. CE_Header draws the section and its text together.
DrawElement HeaderSection(Qt::Orientation orientation, QStyleOptionHeader::SectionPosition position) {
  return [=](const QStyle &style, QPainter *painter, const QRect &rect) {
    auto option = OptionFor<QStyleOptionHeader>(style, rect, QStyle::State_Enabled | QStyle::State_Raised);
    option.orientation = orientation;
    option.position = position;
    option.text = "Name";
    style.drawControl(QStyle::CE_Header, &option, painter);
  };
}

DrawElement Primitive(QStyle::PrimitiveElement element) {
  return [=](const QStyle &style, QPainter *painter, const QRect &rect) {
    auto option = OptionFor<QStyleOptionFrame>(style, rect);
    // The option's own default is 0, and with that Qt's line edit panel draws no frame around
    // itself.
    option.lineWidth = 1;
    style.drawPrimitive(element, &option, painter);
  };
}

// With a range of 100 and a page step of 40 the slider takes about 40/140 of the groove, some 29
// percent, and stands 30 percent along the way it can travel. SC_All asks for the groove, the
// arrows and the slider at once.
DrawElement ScrollBar() {
  return [](const QStyle &style, QPainter *painter, const QRect &rect) {
    auto option = OptionFor<QStyleOptionSlider>(style, rect);
    option.orientation = Qt::Vertical;
    option.minimum = 0;
    option.maximum = 100;
    option.sliderPosition = option.sliderValue = 30;
    option.pageStep = 40;
    option.subControls = QStyle::SC_All;
    style.drawComplexControl(QStyle::CC_ScrollBar, &option, painter);
  };
}

TEST_F(StyleTest, LargeElementsLookAsFusionDrawsThemAndStayOnThePaintingThread) {
  std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
  const struct {
    const char *name;
    DrawElement draw;
    QRect rect;
    // Zero asks for identical pixels, so a case has to state any leeway it needs.
    int tolerance = 0;
  } cases[] = {
      {"focus ring", FocusRing(), {10, 10, 300, 70}},
      {"focus ring", FocusRing(), {3, 3, 1500, 390}},
      {"focus ring", FocusRing(), {5, 7, 40, 390}},
      {"focus ring", FocusRing(), {5, 7, 700, 17}},
      // The moving stripes' smoothed edges, clipped to a tile, come out up
      // to two levels apart in a few pixels.
      {"busy bar", ProgressBar(0, 0, 0), {10, 10, 300, 20}, 2},
      {"busy bar", ProgressBar(0, 0, 0), {10, 10, 1500, 24}, 2},
      {"progress bar", ProgressBar(0, 100, 45), {10, 10, 1500, 200}},
      {"progress bar", ProgressBar(0, 100, 100), {10, 10, 1500, 200}},
      {"header", HeaderSection(Qt::Horizontal, QStyleOptionHeader::Middle), {2, 2, 1500, 23}},
      {"header", HeaderSection(Qt::Horizontal, QStyleOptionHeader::End), {2, 2, 1500, 19}},
      {"header", HeaderSection(Qt::Horizontal, QStyleOptionHeader::OnlyOneSection), {2, 2, 640, 24}},
      {"header", HeaderSection(Qt::Vertical, QStyleOptionHeader::Middle), {2, 2, 400, 21}},
      {"group box", Primitive(QStyle::PE_FrameGroupBox), {6, 6, 800, 390}},
      {"frame", Primitive(QStyle::PE_Frame), {6, 6, 800, 390}},
      {"edit", Primitive(QStyle::PE_PanelLineEdit), {6, 6, 800, 390}},
      {"scroll bar", ScrollBar(), {6, 6, 16, 390}},
  };
  for (const auto &c : cases) {
    // Done anew for each case, since Fusion's own drawing in the case before may have started pool
    // threads.
    EndQtPoolThreads();
    // Painted into a variable first, so that the threads are counted before Fusion draws for the
    // comparison below.
    const QImage painted = Drawn(*QApplication::style(), QSize(1600, 400), c.rect, c.draw);
    EXPECT_EQ(QtPoolThreads(), 0) << c.name << " " << c.rect.width() << "x" << c.rect.height()
                                  << " handed work to Qt's thread pool";
    EXPECT_EQ(FirstDifference(painted, Drawn(*fusion, QSize(1600, 400), c.rect, c.draw), c.tolerance), "")
        << c.name << " " << c.rect.width() << "x" << c.rect.height();
  }
}

// An element drawn by style as prepare sets the painter up: on an image of
// size at the given pixel ratio, or on a pixmap.
using PreparePainter = std::function<void(QPainter *)>;
// The size and rect are in device independent pixels: 1600x400 at a ratio of 2 gives 3200x800
// device pixels. Both styles must be drawn with the same arguments, or the images cannot be
// compared.
QImage DrawnOn(const QStyle &style, const QSize &size, qreal ratio, bool pixmap, const QRect &rect,
               const DrawElement &draw, const PreparePainter &prepare) {
  const QColor light(0xd0, 0xe0, 0xf0);
  if (pixmap) {
    QPixmap target(size * ratio);
    // Set before the painter begins, because the painter takes its scale from the device at that
    // point.
    target.setDevicePixelRatio(ratio);
    target.fill(light);
    QPainter painter(&target);
    // A case without preparation passes null, and calling an empty std::function would throw.
    if (prepare) prepare(&painter);
    draw(style, &painter, rect);
    // Painting has to be finished before the pixmap's pixels are read back.
    painter.end();
    // The pixmap's own format depends on the platform; converting gives both kinds of device the
    // same one.
    return target.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(ratio);
  image.fill(light);
  QPainter painter(&image);
  if (prepare) prepare(&painter);
  draw(style, &painter, rect);
  return image;
}

// Unlike Primitive, this lets the case choose the state and direction. Passing State_None leaves
// out State_Enabled, which is what makes the edit a disabled one.
DrawElement LineEdit(QStyle::State state, Qt::LayoutDirection direction = Qt::LeftToRight) {
  return [=](const QStyle &style, QPainter *painter, const QRect &rect) {
    auto option = OptionFor<QStyleOptionFrame>(style, rect, state);
    option.lineWidth = 1;
    option.direction = direction;
    style.drawPrimitive(QStyle::PE_PanelLineEdit, &option, painter);
  };
}

// State_Horizontal is added here, so a case passes only what varies, such as enabled or not. Right
// to left, the filled part starts at the right edge, so progress 45 leaves the left part empty.
DrawElement Bar(int minimum, int maximum, int progress, QStyle::State state, Qt::LayoutDirection direction) {
  return [=](const QStyle &style, QPainter *painter, const QRect &rect) {
    auto option = OptionFor<QStyleOptionProgressBar>(style, rect, state | QStyle::State_Horizontal);
    option.minimum = minimum;
    option.maximum = maximum;
    option.progress = progress;
    option.direction = direction;
    style.drawControl(QStyle::CE_ProgressBar, &option, painter);
  };
}

// The sort arrow is drawn along with the text, so right to left cases also check where each of the
// two is placed.
DrawElement Header(QStyle::State state, Qt::LayoutDirection direction) {
  return [=](const QStyle &style, QPainter *painter, const QRect &rect) {
    auto option = OptionFor<QStyleOptionHeader>(style, rect, state | QStyle::State_Raised);
    option.orientation = Qt::Horizontal;
    option.position = QStyleOptionHeader::Middle;
    option.text = "Name";
    option.direction = direction;
    option.sortIndicator = QStyleOptionHeader::SortDown;
    style.drawControl(QStyle::CE_Header, &option, painter);
  };
}

// A case of an element drawn by both styles on a device of 1600x400 device
// independent pixels.
struct DrawnCase {
  const char *name;
  DrawElement draw;
  QRect rect;
  PreparePainter prepare;
  qreal ratio = 1;
  bool pixmap = false;
};

// Compares with no tolerance, so it suits only elements that must match exactly. The threads are
// counted between the two drawings because Fusion's may use the pool.
void ExpectAsFusionOnThePaintingThread(const DrawnCase &c) {
  std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
  EndQtPoolThreads();
  const QImage painted =
      DrawnOn(*QApplication::style(), QSize(1600, 400), c.ratio, c.pixmap, c.rect, c.draw, c.prepare);
  EXPECT_EQ(QtPoolThreads(), 0) << c.name << " handed work to Qt's thread pool";
  EXPECT_EQ(FirstDifference(painted,
                            DrawnOn(*fusion, QSize(1600, 400), c.ratio, c.pixmap, c.rect, c.draw, c.prepare)),
            "")
      << c.name;
}

TEST_F(StyleTest, DisabledFocusedRightToLeftPartlyRepaintedOrOnAPixmapItLooksAsFusion) {
  const QStyle::State on = QStyle::State_Enabled;
  // Leaves only rows 20 to 28 to paint, across the full width.
  const PreparePainter band = [](QPainter *p) { p->setClipRect(QRect(0, 20, 1600, 9)); };
  // Covers columns 100 to 149 and rows 40 to 99, which in the edit cases is all interior, well
  // away from the border.
  const PreparePainter small = [](QPainter *p) { p->setClipRect(QRect(100, 40, 50, 60)); };
  const PreparePainter several = [](QPainter *p) {
    // The region's bounding box is the whole canvas, but in rows 30 to 329 only columns 300 to 499
    // belong to it. Painting by the bounding box alone would show beside that column.
    p->setClipRegion(QRegion(0, 0, 1600, 30) + QRegion(300, 30, 200, 300) + QRegion(0, 330, 1600, 70));
  };
  // An edit at (6,6) lands at (19,35). That is why the moved edit is 350 high: it ends at row 385,
  // while 390 would run past the canvas's 400 rows.
  const PreparePainter moved = [](QPainter *p) { p->translate(13, 29); };
  const DrawnCase cases[] = {
      {"focused edit", LineEdit(on | QStyle::State_HasFocus), {6, 6, 800, 390}, nullptr},
      {"disabled edit", LineEdit(QStyle::State_None), {6, 6, 800, 390}, nullptr},
      {"right-to-left edit",
       LineEdit(on | QStyle::State_HasFocus, Qt::RightToLeft),
       {6, 6, 800, 390},
       nullptr},
      {"edit, a band across a tile's edge", LineEdit(on | QStyle::State_HasFocus), {6, 6, 800, 390}, band},
      {"edit, a small part", LineEdit(on | QStyle::State_HasFocus), {6, 6, 800, 390}, small},
      {"edit, several parts", LineEdit(on | QStyle::State_HasFocus), {6, 6, 800, 390}, several},
      {"edit, moved", LineEdit(on | QStyle::State_HasFocus), {6, 6, 800, 350}, moved},
      {"edit on a pixmap", LineEdit(on | QStyle::State_HasFocus), {6, 6, 800, 390}, nullptr, 1, true},
      {"right-to-left bar", Bar(0, 100, 45, on, Qt::RightToLeft), {10, 10, 1500, 200}, nullptr},
      {"disabled bar", Bar(0, 100, 45, QStyle::State_None, Qt::LeftToRight), {10, 10, 1500, 200}, nullptr},
      {"bar, moved", Bar(0, 100, 45, on, Qt::LeftToRight), {10, 10, 1500, 200}, moved},
      {"right-to-left header", Header(on, Qt::RightToLeft), {2, 2, 1500, 23}, nullptr},
      {"disabled header", Header(QStyle::State_None, Qt::LeftToRight), {2, 2, 1500, 23}, nullptr},
      {"sunken header", Header(on | QStyle::State_Sunken, Qt::LeftToRight), {2, 2, 1500, 23}, nullptr},
      {"hovered header", Header(on | QStyle::State_MouseOver, Qt::LeftToRight), {2, 2, 1500, 23}, nullptr},
      {"header on a pixmap", Header(on, Qt::LeftToRight), {2, 2, 1500, 23}, nullptr, 1, true},
      {"header, a small part", Header(on, Qt::LeftToRight), {2, 2, 1500, 23}, small},
      {"focus ring, a band across a tile's edge", FocusRing(), {3, 3, 1500, 390}, band},
  };
  for (const auto &c : cases) ExpectAsFusionOnThePaintingThread(c);
}

// Screens scaled twice: the backing store's image has two device pixels a
// pixel each way.
TEST_F(StyleTest, AtTwoDevicePixelsAPixelItLooksAsFusionAndStaysOnThePaintingThread) {
  const QStyle::State on = QStyle::State_Enabled;
  // The clip is in logical pixels; at a ratio of 2 it covers 100x120 device pixels starting at
  // (200,80).
  const PreparePainter small = [](QPainter *p) { p->setClipRect(QRect(100, 40, 50, 60)); };
  const DrawnCase cases[] = {
      {"focused edit", LineEdit(on | QStyle::State_HasFocus), {6, 6, 800, 390}, nullptr, 2},
      {"focused edit, a small part", LineEdit(on | QStyle::State_HasFocus), {6, 6, 800, 390}, small, 2},
      {"focused edit on a pixmap", LineEdit(on | QStyle::State_HasFocus), {6, 6, 800, 390}, nullptr, 2, true},
      {"focus ring", FocusRing(), {3, 3, 1500, 390}, nullptr, 2},
      {"focus ring", FocusRing(), {5, 7, 700, 17}, nullptr, 2},
      {"progress bar", Bar(0, 100, 45, on, Qt::LeftToRight), {10, 10, 1500, 200}, nullptr, 2},
      {"header", Header(on, Qt::LeftToRight), {2, 2, 1500, 23}, nullptr, 2},
      {"group box", Primitive(QStyle::PE_FrameGroupBox), {6, 6, 800, 390}, nullptr, 2},
      {"scroll bar", ScrollBar(), {6, 6, 16, 390}, nullptr, 2},
  };
  for (const auto &c : cases) ExpectAsFusionOnThePaintingThread(c);
}

// No threads are ended after SetUp, so the count covers the first showing of the windows as well
// as the explicit repaint.
TEST_F(StyleTest, ATallTabControlIsPaintedOnTheGuiThreadAlone) {
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, nullptr, u"Sections", WS_OVERLAPPED, CRect(0, 0, 820, 560), nullptr, 0));
  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 790, 530), &window, kTabs));
  tabs.InsertItem(0, u"Summary");
  tabs.InsertItem(1, u"Wireless");
  CWnd page;
  // The page is a sibling of the tab control, not its child, and at 772x486 covers most of the
  // control's 780x520.
  ASSERT_TRUE(page.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(14, 40, 786, 526), &window, 101));
  // Makes the page paint its own background; raising it then puts it above the tab control it
  // overlaps.
  ui::WidgetOf(page.GetSafeHwnd())->setAutoFillBackground(true);
  ui::WidgetOf(page.GetSafeHwnd())->raise();
  window.ShowWindow(SW_SHOW);
  ui::test::Pump();
  // repaint() paints before it returns, unlike update(), so the count that follows includes this
  // paint.
  ui::WidgetOf(tabs.GetSafeHwnd())->repaint();
  EXPECT_EQ(QtPoolThreads(), 0) << "the paint handed work to Qt's thread pool";
  // The children go before the window that holds them.
  page.DestroyWindow();
  tabs.DestroyWindow();
  window.DestroyWindow();
}

}  // namespace
