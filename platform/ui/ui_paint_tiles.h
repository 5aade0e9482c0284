// Painting in tiles on the painting thread alone. Qt's raster engine hands a
// blend of about 96 spans or more (a row of a plain fill, more for shapes
// with smoothed edges, a pixel of a line under a clip that is not a single
// rectangle) that is not an opaque copy to Qt's global thread pool and
// waits for it. Painted into tiles of the device a few rows high, each a
// single rectangle of the clip, each blend has fewer spans and lines are
// drawn pixel by pixel, on the painting thread; the pixels are those a
// single paint gives, since each tile is the device's own memory under the
// same coordinates and clip.
#pragma once

#include <QRect>
#include <QSize>
#include <functional>

class QPainter;

namespace ui {

// Rows of a tile for plain fills, gradients and smoothed outlines.
inline constexpr int kPaintTileRows = 24;

// Whether painter's clip (its own, or the system's: a widget's exposed
// part) is more than one rectangle.
bool ClipIsSeveralRectangles(const QPainter &painter);

// Calls paint once per tile of area (in the painter's coordinates) with a
// painter on that tile, which carries painter's transform, clip, pen,
// brush, font and hints. Only pixels inside area change. When the painter
// is not on an image, or its transform is more than a move and the image's
// pixel ratio, paint gets it as it is.
void PaintInTiles(QPainter *painter, const QRect &area, const QSize &tile,
                  const std::function<void(QPainter *)> &paint);

}  // namespace ui
