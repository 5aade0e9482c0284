#include "platform/ui/ui_paint_tiles.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>

namespace ui {

namespace {

// A painter on image's memory with the device rectangle part as its system
// clip, in painter's state. Device coordinates are kept as they are, so that
// gradients and patterns fall on the same pixels.
void PaintTile(QImage *image, const QRect &part, const QPainter &painter,
               const std::function<void(QPainter *)> &paint) {
  QImage tile(const_cast<uchar *>(image->constBits()), image->width(), image->height(), image->bytesPerLine(),
              image->format());
  // At the image's pixel ratio, so that text and pictures are drawn for it;
  // the tile's painter scales by that ratio after the painter's transform.
  const qreal ratio = image->devicePixelRatio();
  tile.setDevicePixelRatio(ratio);
  tile.paintEngine()->setSystemClip(QRegion(part));
  QPainter tilePainter(&tile);
  tilePainter.setTransform(painter.deviceTransform() * QTransform::fromScale(1 / ratio, 1 / ratio));
  // A clip of the painter's own, one rectangle, has lines drawn pixel by
  // pixel rather than as spans; rounded out, the system clip keeps to part.
  const QRect logicalPart = painter.deviceTransform().inverted().mapRect(QRectF(part)).toAlignedRect();
  tilePainter.setClipRegion(painter.hasClipping() ? painter.clipRegion() & logicalPart
                                                  : QRegion(logicalPart));
  tilePainter.setRenderHints(painter.renderHints());
  tilePainter.setCompositionMode(painter.compositionMode());
  tilePainter.setOpacity(painter.opacity());
  tilePainter.setFont(painter.font());
  tilePainter.setPen(painter.pen());
  tilePainter.setBrush(painter.brush());
  tilePainter.setBrushOrigin(painter.brushOrigin());
  tilePainter.setBackground(painter.background());
  tilePainter.setBackgroundMode(painter.backgroundMode());
  tilePainter.setLayoutDirection(painter.layoutDirection());
  paint(&tilePainter);
}

}  // namespace

bool ClipIsSeveralRectangles(const QPainter &painter) {
  const QPaintEngine *engine = painter.paintEngine();
  return (engine && engine->systemClip().rectCount() > 1) ||
         (painter.hasClipping() && painter.clipRegion().rectCount() > 1);
}

void PaintInTiles(QPainter *painter, const QRect &area, const QSize &tile,
                  const std::function<void(QPainter *)> &paint) {
  QPaintEngine *engine = painter->paintEngine();
  QPaintDevice *device = engine ? engine->paintDevice() : nullptr;
  const QTransform transform = painter->deviceTransform();
  if (!device || device->devType() != QInternal::Image || tile.isEmpty()) {
    paint(painter);
    return;
  }
  // Translated, and scaled by the image's pixel ratio alone.
  auto *image = static_cast<QImage *>(device);
  const qreal ratio = image->devicePixelRatio();
  const QTransform unscaled = transform * QTransform::fromScale(1 / ratio, 1 / ratio);
  if (image->depth() < 8 || unscaled.type() > QTransform::TxTranslate) {
    paint(painter);
    return;
  }
  // What the painter may change: area within the device, the system clip
  // (a widget's exposed part, in device pixels) and the painter's own
  // clip, which also goes with each tile's painter. Each tile is a single
  // rectangle of it, so that lines are drawn pixel by pixel, not as spans.
  QRegion allowed(transform.mapRect(area).intersected(image->rect()));
  if (!engine->systemClip().isEmpty()) allowed &= engine->systemClip();
  if (painter->hasClipping()) allowed &= transform.map(painter->clipRegion());
  for (const QRect &part : allowed) {
    for (int y = part.top(); y <= part.bottom(); y += tile.height()) {
      for (int x = part.left(); x <= part.right(); x += tile.width()) {
        PaintTile(image, QRect(x, y, tile.width(), tile.height()).intersected(part), *painter, paint);
      }
    }
  }
}

}  // namespace ui
