// PNG pictures drawn scaled: as Qt draws them at once, without handing their
// rows to Qt's thread pool.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <vector>

#include "platform/res/res.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/platform/ui/qt_pool_threads.h"
#include "tests/platform/ui/ui_fixture.h"

namespace {

using PngImageTest = UiTest;

// QPainter draws the reference with smooth scaling, PngImage draws the same picture to the same
// rectangle, and the two are compared over the whole surface, margins included.
TEST_F(PngImageTest, ALargeScaledPictureLooksAsQtDrawsItAndStaysOnThePaintingThread) {
  std::vector<uint8_t> png = res::LoadIconPng(129, 48);
  ASSERT_FALSE(png.empty());
  PngImage image;
  ASSERT_EQ(image.Load(png.data(), png.size()), kPngOk);
  const QRect target(10, 10, 300, 390);
  QImage expected(420, 420, QImage::Format_RGB32);
  expected.fill(Qt::white);
  {
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, QImage::fromData(png.data(), static_cast<int>(png.size()))
                                  .convertToFormat(QImage::Format_ARGB32_Premultiplied));
  }
  // Qt may have used its pool for the reference above. Ending those threads first makes the later
  // count speak for Draw alone.
  EndQtPoolThreads();
  ui::test::Canvas canvas(420, 420);
  ASSERT_TRUE(image.Draw(canvas.Dc(), target.x(), target.y(), target.width(), target.height()));
  EXPECT_EQ(QtPoolThreads(), 0) << "the picture's rows went to Qt's thread pool";
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      const QRgb pixel = expected.pixel(x, y);
      // QRgb and RGB order their channels differently, so the colour is taken apart and repacked.
      // ASSERT stops at the first difference instead of reporting up to 420 x 420 = 176400 of
      // them.
      ASSERT_EQ(canvas.Pixel(x, y), RGB(qRed(pixel), qGreen(pixel), qBlue(pixel))) << x << "," << y;
    }
  }
}

}  // namespace
