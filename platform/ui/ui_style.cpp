#include "platform/ui/ui_style.h"

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <algorithm>
#include <functional>

#include "platform/ui/ui_paint_tiles.h"

namespace {

// Fusion, in Fusion's colours whatever the platform's theme. The colours
// come in where the application polishes the palette it takes from the
// theme, not through QApplication::setPalette: a palette set on the
// application marks every role as set, each new window then takes a copy
// with the marks cleared, so a key of its own, and the style caches its
// button pixmaps under that key again for every dialog.
//
// Qt's raster engine hands a blend of more than about 96 spans that is not a
// plain copy to its thread pool and waits for it (see ui_paint_tiles.h).
// What is drawn taller than a tile is drawn in tiles. Fusion's tab frame
// draws a translucent inner line, one span a row down each side, so the
// frame is drawn as Fusion draws it but with that line's colour taken over
// the frame's fill beforehand: opaque lines are copied on the painting
// thread. A header section Fusion paints whole into a picture of its own,
// whose translucent lines are a span a pixel; it is made here from
// Fusion's picture of a narrow section, the same all along.
class FusionStyle : public QProxyStyle {
 public:
  FusionStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}
  using QProxyStyle::polish;
  void polish(QPalette &palette) override { palette = baseStyle()->standardPalette(); }
  void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override {
    const auto *frame = qstyleoption_cast<const QStyleOptionTabWidgetFrame *>(option);
    if (element == PE_FrameTabWidget && frame && DrawTabFrame(*frame, painter)) return;
    InTiles(option, painter, TileFor(option, *painter),
            [&](QPainter *tile) { QProxyStyle::drawPrimitive(element, option, tile, widget); });
  }
  void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                   const QWidget *widget) const override {
    const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option);
    if (element == CE_HeaderSection && header && DrawHeaderSection(*header, painter, widget)) return;
    InTiles(option, painter, ControlTile(element, option, *painter),
            [&](QPainter *tile) { QProxyStyle::drawControl(element, option, tile, widget); });
  }
  void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                          const QWidget *widget) const override {
    InTiles(option, painter, TileFor(option, *painter),
            [&](QPainter *tile) { QProxyStyle::drawComplexControl(control, option, tile, widget); });
  }

 private:
  // Rows of kPaintTileRows for what is taller or clipped to more than a
  // rectangle; none (drawn at once) else.
  static QSize TileFor(const QStyleOption *option, const QPainter &painter) {
    const bool tiled = option->rect.height() > ui::kPaintTileRows || ui::ClipIsSeveralRectangles(painter);
    return tiled ? QSize(kWholeRow, ui::kPaintTileRows) : QSize();
  }
  // A busy bar's moving stripes are drawn with a wide smoothed pen: many
  // spans a row, so its tiles are narrow and low.
  static QSize ControlTile(ControlElement element, const QStyleOption *option, const QPainter &painter) {
    const auto *bar = qstyleoption_cast<const QStyleOptionProgressBar *>(option);
    if (element == CE_ProgressBarContents && bar && bar->minimum == 0 && bar->maximum == 0)
      return QSize(128, 4);
    return TileFor(option, painter);
  }
  // Paints once, or in tiles of the given size around the option's
  // rectangle; parts drawn from within are drawn as they come.
  static void InTiles(const QStyleOption *option, QPainter *painter, const QSize &tile,
                      const std::function<void(QPainter *)> &paint) {
    static thread_local bool inTile = false;
    if (inTile) {
      paint(painter);
      return;
    }
    const QRect area = option->rect.adjusted(-kOutside, -kOutside, kOutside, kOutside);
    if (tile.isEmpty()) {
      // Clipped to a rectangle of the painter's own, translucent lines are
      // drawn pixel by pixel, not as a span a pixel.
      painter->save();
      painter->setClipRect(area, Qt::IntersectClip);
      paint(painter);
      painter->restore();
      return;
    }
    inTile = true;
    ui::PaintInTiles(painter, area, tile, paint);
    inTile = false;
  }
  static constexpr int kWholeRow = 1 << 16;
  static constexpr int kOutside = 8;  // Fusion's drawing outside an element's rectangle
  // Fusion's section picture, made from its picture of a section kSample
  // wide: kEdge columns at each side as they are, the columns between (all
  // alike) repeated. False, drawing nothing, when the section is narrow,
  // tall enough that its sample is large work itself, or the columns
  // between differ.
  bool DrawHeaderSection(const QStyleOptionHeader &header, QPainter *painter, const QWidget *widget) const {
    constexpr int kSample = 12, kEdge = 3;
    const QRect &r = header.rect;
    if (r.width() <= kSample || r.height() > ui::kPaintTileRows) return false;
    QImage sample(kSample, r.height(), QImage::Format_ARGB32_Premultiplied);
    sample.fill(Qt::transparent);
    QStyleOptionHeader narrow = header;
    narrow.rect = sample.rect();
    {
      QPainter samplePainter(&sample);
      baseStyle()->drawControl(CE_HeaderSection, &narrow, &samplePainter, widget);
    }
    QImage section(r.size(), QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < r.height(); ++y) {
      const auto *from = reinterpret_cast<const QRgb *>(sample.constScanLine(y));
      auto *to = reinterpret_cast<QRgb *>(section.scanLine(y));
      for (int x = kEdge + 1; x < kSample - kEdge; ++x) {
        if (from[x] != from[kEdge]) return false;
      }
      std::copy(from, from + kEdge, to);
      std::fill(to + kEdge, to + r.width() - kEdge, from[kEdge]);
      std::copy(from + kSample - kEdge, from + kSample, to + r.width() - kEdge);
    }
    painter->drawImage(r.topLeft(), section);
    return true;
  }
  // Fusion's frame: a fill within an opaque outline, a lighter inner line
  // and a translucent shadow row below. False, drawing nothing, when the
  // frame is too small or a colour other than the shadow's is not opaque.
  bool DrawTabFrame(const QStyleOptionTabWidgetFrame &frame, QPainter *painter) const {
    if (frame.rect.width() < 6 || frame.rect.height() < 6) return false;
    // Fusion's own colours, as it paints them on a small frame.
    QImage sample(8, 8, QImage::Format_ARGB32_Premultiplied);
    sample.fill(Qt::transparent);
    QStyleOptionTabWidgetFrame small = frame;
    small.rect = sample.rect();
    {
      QPainter samplePainter(&sample);
      baseStyle()->drawPrimitive(PE_FrameTabWidget, &small, &samplePainter, nullptr);
    }
    const QColor outline = sample.pixelColor(0, 0), inner = sample.pixelColor(1, 1),
                 fill = sample.pixelColor(3, 3);
    if (outline.alpha() != 255 || inner.alpha() != 255 || fill.alpha() != 255) return false;
    // The shadow row, when the frame has one (not below tabs at the bottom).
    const QColor shadow = sample.pixelColor(3, 7);
    const int below = shadow.alpha() == 255 ? 0 : 1;
    const QRect &r = frame.rect;
    painter->save();
    painter->fillRect(r.adjusted(1, 1, -1, -1 - below), fill);
    if (below) painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), shadow);
    painter->setPen(outline);
    painter->drawRect(r.adjusted(0, 0, -1, -1 - below));
    painter->setPen(inner);
    painter->drawRect(r.adjusted(1, 1, -2, -2 - below));
    painter->restore();
    return true;
  }
};

}  // namespace

namespace ui {

QStyle *NewProgramStyle() {
  return new FusionStyle;
}

}  // namespace ui
