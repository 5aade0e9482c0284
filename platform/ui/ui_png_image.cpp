#include "platform/ui/ui_png_image.h"

#include <QImage>
#include <QPainter>

#include "platform/ui/ui_host.h"
#include "platform/ui/ui_paint_tiles.h"

struct PngImage::Picture {
  QImage image;
};

PngImage::PngImage() = default;
PngImage::~PngImage() = default;

int32_t PngImage::Load(const void *bytes, size_t size) {
  picture_.reset();
  if (!bytes || size == 0) return kPngInvalidParameter;
  if (size > static_cast<size_t>(INT32_MAX)) return kPngInvalidParameter;
  auto loaded = std::make_unique<Picture>();
  if (!loaded->image.loadFromData(static_cast<const uchar *>(bytes), static_cast<int>(size), "PNG")) {
    return kPngUnknownImageFormat;
  }
  // In the painter's own format once, so that no draw converts it again (a
  // large picture's conversion is spread over Qt's thread pool each time).
  if (loaded->image.hasAlphaChannel()) {
    loaded->image.convertTo(QImage::Format_ARGB32_Premultiplied);
  }
  picture_ = std::move(loaded);
  return kPngOk;
}

bool PngImage::IsLoaded() const {
  return picture_ != nullptr;
}

UINT PngImage::GetWidth() const {
  return picture_ ? static_cast<UINT>(picture_->image.width()) : 0;
}

UINT PngImage::GetHeight() const {
  return picture_ ? static_cast<UINT>(picture_->image.height()) : 0;
}

BOOL PngImage::Draw(HDC dc, int x, int y, int width, int height) const {
  QPainter *painter = ui::PainterOf(dc);
  if (!picture_ || !painter) return FALSE;
  QSize size(width < 0 ? picture_->image.width() : width, height < 0 ? picture_->image.height() : height);
  const QRect target(QPoint(x, y), size);
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
  // A tall picture scaled is a blend a row; in rows few enough that Qt
  // keeps them on this thread.
  ui::PaintInTiles(painter, target, QSize(target.width(), ui::kPaintTileRows),
                   [&](QPainter *tile) { tile->drawImage(target, picture_->image); });
  painter->restore();
  return TRUE;
}
