// The programs' style: a tab control's frame looks as Fusion draws it and is
// painted on the painting thread alone, never handed to Qt's thread pool.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionTabWidgetFrame>
#include <QThreadPool>
#include <QWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/ui/ui.h"
#include "platform/ui/ui_host.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

constexpr UINT kTabs = 100;

// The threads of Qt's pool alive in this process.
int PooledThreads() {
  int pooled = 0;
  for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    pooled += name == "Thread (pooled)";
  }
  return pooled;
}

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

// Where two images of one size differ first; empty when they do not.
std::string FirstDifference(const QImage &painted, const QImage &expected) {
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      if (painted.pixel(x, y) != expected.pixel(x, y)) {
        return std::to_string(x) + "," + std::to_string(y) + ": " + painted.pixelColor(x, y).name(QColor::HexArgb).toStdString() +
               " instead of " + expected.pixelColor(x, y).name(QColor::HexArgb).toStdString();
      }
    }
  }
  return {};
}

class StyleTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Threads left from earlier work go, so that any the painting starts show.
    QThreadPool::globalInstance()->waitForDone();
    ASSERT_EQ(PooledThreads(), 0);
  }
};

TEST_F(StyleTest, ATabFrameLooksAsFusionDrawsIt) {
  std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
  const struct {
    QSize size;
    QTabBar::Shape shape;
  } cases[] = {{{300, 20}, QTabBar::RoundedNorth}, {{300, 33}, QTabBar::RoundedNorth},
               {{400, 300}, QTabBar::RoundedNorth}, {{257, 541}, QTabBar::RoundedNorth},
               {{16, 14}, QTabBar::RoundedSouth}, {{400, 300}, QTabBar::RoundedSouth},
               {{400, 300}, QTabBar::RoundedWest}};
  for (const auto &c : cases) {
    EXPECT_EQ(FirstDifference(TabFrame(*QApplication::style(), c.size, c.shape), TabFrame(*fusion, c.size, c.shape)), "")
        << c.size.width() << "x" << c.size.height() << " shape " << c.shape;
  }
}

TEST_F(StyleTest, ATallTabControlIsPaintedOnTheGuiThreadAlone) {
  CWnd window;
  ASSERT_TRUE(window.CreateEx(0, nullptr, u"Sections", WS_OVERLAPPED, CRect(0, 0, 820, 560), nullptr, 0));
  CTabCtrl tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(10, 10, 790, 530), &window, kTabs));
  tabs.InsertItem(0, u"Summary");
  tabs.InsertItem(1, u"Wireless");
  CWnd page;
  ASSERT_TRUE(page.CreateEx(0, nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(14, 40, 786, 526), &window, 101));
  ui::WidgetOf(page.GetSafeHwnd())->setAutoFillBackground(true);
  ui::WidgetOf(page.GetSafeHwnd())->raise();
  window.ShowWindow(SW_SHOW);
  ui::test::Pump();
  ui::WidgetOf(tabs.GetSafeHwnd())->repaint();
  EXPECT_EQ(PooledThreads(), 0) << "the paint handed work to Qt's thread pool";
  page.DestroyWindow();
  tabs.DestroyWindow();
  window.DestroyWindow();
}

}  // namespace
