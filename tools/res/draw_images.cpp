/*
 * Builds the program's icons and pictures in memory as a list of file names with their images, and
 * can lay such a list out on one sheet. DrawAllImages walks a table of icon ids, sizes and paint
 * functions, then adds the lights, station pictures, port pictures and logos one by one. Each
 * image goes through Draw, which makes a clear canvas, scales a painter to the drawing's own units
 * and hands it to a paint function. The paint functions share no state beyond a few constants:
 * each sets the pen and brush it needs, and later shapes cover earlier ones, so the order of calls
 * within them matters.
 */
#include "tools/res/draw_images.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <functional>

namespace {

// Icons are drawn on a 32-unit square, scaled to the size asked for.
constexpr qreal kIconUnits = 32.0;

// The default edge colour, applied through Outlined.
const QColor kOutline(40, 52, 70);
const QColor kWhite(255, 255, 255);

QImage Blank(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  // A new QImage holds uninitialised pixels, so without this fill leftover memory would show
  // wherever nothing is painted.
  image.fill(Qt::transparent);
  return image;
}

// The one scale factor comes from the width and serves both axes, so shapes keep their
// proportions; height only sets how much canvas there is. A 16-pixel icon on 32 units gets 16 / 32
// = 0.5, a 48-pixel one 1.5. Because units is a qreal, the division keeps its fraction.
QImage Draw(int width, int height, qreal units, const std::function<void(QPainter &)> &paint) {
  QImage image = Blank(width, height);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.scale(width / units, width / units);
  paint(painter);
  return image;
}

// The stops are in the painter's logical units, so the gradient scales and moves with the shape.
// Beyond top and bottom the end colours simply continue.
QLinearGradient Vertical(qreal top, qreal bottom, const QColor &from, const QColor &to) {
  QLinearGradient gradient(0, top, 0, bottom);
  gradient.setColorAt(0, from);
  gradient.setColorAt(1, to);
  return gradient;
}

// Sets the pen only; the caller still has to choose a brush. The width is in drawing units, so an
// outline of 1 is half a pixel wide on a 16-pixel icon.
void Outlined(QPainter &p, qreal width) {
  p.setPen(QPen(kOutline, width));
}

// ---- icons ----------------------------------------------------------------

// The program's own icon: a blue tile with a station's radio waves.
void PaintProgram(QPainter &p) {
  Outlined(p, 1);
  p.setBrush(Vertical(1, 31, QColor(88, 170, 240), QColor(24, 88, 180)));
  p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kWhite, 2.6, Qt::SolidLine, Qt::RoundCap));
  // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock. Starting
  // at 45 and sweeping 90 gives the quarter from 45 to 135 degrees, which opens upwards. The arcs
  // share the centre (16, 24), where the dot goes; the largest peaks at y = 24 - 16 = 8, inside
  // the tile.
  for (qreal radius : {6.0, 11.0, 16.0}) {
    p.drawArc(QRectF(16 - radius, 24 - radius, 2 * radius, 2 * radius), 45 * 16, 90 * 16);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(kWhite);
  p.drawEllipse(QPointF(16, 24), 2.6, 2.6);
}

// Internet: a globe.
void PaintInternet(QPainter &p) {
  // The gradient's centre lies up and left of the globe's centre at (16, 16), which puts the
  // highlight there and makes the disc look round.
  QRadialGradient sea(QPointF(12, 11), 16);
  sea.setColorAt(0, QColor(120, 200, 255));
  sea.setColorAt(1, QColor(20, 100, 190));
  Outlined(p, 1);
  p.setBrush(sea);
  p.drawEllipse(QPointF(16, 16), 13.5, 13.5);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(235, 245, 255), 1.3));
  p.drawEllipse(QPointF(16, 16), 6, 13.5);
  p.drawLine(QPointF(16, 2.5), QPointF(16, 29.5));
  p.drawLine(QPointF(2.5, 16), QPointF(29.5, 16));
  // These two parallels must be shorter than the equator to stay inside the rim: 7 units above the
  // centre the globe is about 11.5 wide to each side, and the line uses 11.
  p.drawLine(QPointF(5, 9), QPointF(27, 9));
  p.drawLine(QPointF(5, 23), QPointF(27, 23));
}

// Music: two beamed notes.
void PaintMusic(QPainter &p) {
  const QColor ink(96, 52, 160);
  p.setPen(Qt::NoPen);
  p.setBrush(ink);
  for (QPointF head : {QPointF(9, 25), QPointF(23, 22)}) {
    p.save();
    // Moving first and turning second tilts each head about its own centre. The save and restore
    // around it keep the second head from being placed relative to the first.
    p.translate(head);
    p.rotate(-20);
    p.drawEllipse(QPointF(0, 0), 5, 3.6);
    p.restore();
  }
  p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::FlatCap));
  // With a width of 2.2 the stems cover x from 12.3 to 14.5 and from 26.3 to 28.5, so their outer
  // sides line up with the ends of the beam. Their flat tops end inside the beam; move one and the
  // other must follow.
  p.drawLine(QPointF(13.4, 24), QPointF(13.4, 7));
  p.drawLine(QPointF(27.4, 21), QPointF(27.4, 4));
  p.setPen(Qt::NoPen);
  QPolygonF beam;
  beam << QPointF(12.3, 6) << QPointF(28.5, 2.5) << QPointF(28.5, 7.5) << QPointF(12.3, 11);
  p.drawPolygon(beam);
}

// Printers: a printer with a sheet going in and one coming out.
void PaintPrinter(QPainter &p) {
  Outlined(p, 1);
  // The incoming sheet goes down to y = 13.5 and is drawn before the body, which starts at 12 and
  // hides its lower edge. The outgoing sheet is drawn after the body so that it lies in front.
  p.setBrush(kWhite);
  p.drawRect(QRectF(9, 3.5, 14, 10));
  p.setBrush(Vertical(12, 25, QColor(200, 205, 212), QColor(120, 126, 136)));
  p.drawRoundedRect(QRectF(2.5, 12, 27, 13), 3, 3);
  p.setBrush(kWhite);
  p.drawRect(QRectF(9, 20, 14, 9.5));
  p.setPen(QPen(QColor(150, 150, 150), 1));
  p.drawLine(QPointF(11, 23.5), QPointF(21, 23.5));
  p.drawLine(QPointF(11, 26.5), QPointF(19, 26.5));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 190, 80));
  p.drawEllipse(QPointF(26, 16), 1.4, 1.4);
}

// Drives: a disk drive seen from the front.
void PaintDrive(QPainter &p) {
  Outlined(p, 1);
  p.setBrush(Vertical(8, 24, QColor(232, 234, 238), QColor(150, 156, 166)));
  p.drawRoundedRect(QRectF(2.5, 8.5, 27, 15), 3, 3);
  p.setPen(QPen(QColor(110, 116, 126), 1));
  p.drawLine(QPointF(3, 19.5), QPointF(29, 19.5));
  for (qreal x : {6.0, 9.0, 12.0}) p.drawLine(QPointF(x, 12), QPointF(x, 17));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(40, 190, 80));
  p.drawEllipse(QPointF(25.5, 21.8), 1.3, 1.3);
}

// Advanced: a gear.
void PaintGear(QPainter &p) {
  QPainterPath gear;
  const int teeth = 8;
  // Even steps are teeth at radius 14, odd steps are gaps at 10.5, spaced 360 / 16 = 22.5 degrees
  // apart. Each contributes three points at -9, 0 and +9 degrees about its middle. Step 0 ends at
  // 9 degrees and step 1 begins at 13.5, and the 4.5 degrees between them become the sloping flank
  // of the tooth.
  for (int i = 0; i < 2 * teeth; ++i) {
    qreal radius = (i % 2 == 0) ? 14.0 : 10.5;
    qreal from = (i * 360.0 / (2 * teeth)) - 9;
    for (int step = 0; step <= 2; ++step) {
      qreal angle = (from + step * 9.0) * M_PI / 180.0;
      QPointF point(16 + radius * std::cos(angle), 16 + radius * std::sin(angle));
      // Only the very first point starts the path; every later one must extend it, or the gear
      // would break into separate pieces.
      if (i == 0 && step == 0)
        gear.moveTo(point);
      else
        gear.lineTo(point);
    }
  }
  gear.closeSubpath();
  QPainterPath hole;
  hole.addEllipse(QPointF(16, 16), 4.5, 4.5);
  Outlined(p, 1);
  p.setBrush(Vertical(2, 30, QColor(190, 196, 206), QColor(96, 104, 118)));
  // Subtracting the hole leaves it transparent, where painting a disc on top would need a
  // background colour. The outline also follows the hole's edge.
  p.drawPath(gear.subtracted(hole));
}

// Firmware: a chip with an arrow going up.
void PaintFirmware(QPainter &p) {
  p.setPen(QPen(QColor(150, 150, 150), 1.4));
  // The lines run right across from 3 to 27, and the opaque chip body drawn next covers them from
  // 6.5 to 23.5. What sticks out on the four sides is left as pins.
  for (qreal offset : {10.0, 14.0, 18.0, 22.0}) {
    p.drawLine(QPointF(offset, 3), QPointF(offset, 27));
    p.drawLine(QPointF(3, offset), QPointF(27, offset));
  }
  Outlined(p, 1);
  p.setBrush(Vertical(6, 24, QColor(80, 86, 96), QColor(30, 34, 40)));
  p.drawRoundedRect(QRectF(6.5, 6.5, 17, 17), 2, 2);
  QPolygonF arrow;
  arrow << QPointF(23, 14) << QPointF(30.5, 22) << QPointF(26, 22) << QPointF(26, 30.5) << QPointF(20, 30.5)
        << QPointF(20, 22) << QPointF(15.5, 22);
  p.setPen(QPen(QColor(20, 100, 40), 1));
  p.setBrush(QColor(60, 200, 90));
  p.drawPolygon(arrow);
}

// The error arrow beside a setting: a red disc with a white arrow.
void PaintErrorArrow(QPainter &p) {
  p.setPen(QPen(QColor(150, 0, 0), 1.2));
  p.setBrush(QColor(221, 0, 0));
  p.drawEllipse(QPointF(16, 16), 14.5, 14.5);
  QPolygonF arrow;
  arrow << QPointF(7, 13) << QPointF(16, 13) << QPointF(16, 7.5) << QPointF(25.5, 16) << QPointF(16, 24.5)
        << QPointF(16, 19) << QPointF(7, 19);
  p.setPen(Qt::NoPen);
  p.setBrush(kWhite);
  p.drawPolygon(arrow);
}

// Disk preferences: a disk drive under a station's waves.
void PaintDiskPreferences(QPainter &p) {
  p.save();
  // Moves the whole drive, gradient included, so its body spans y = 13.5 to 28.5 and leaves room
  // above. The restore puts the waves back in unshifted coordinates.
  p.translate(0, 5);
  PaintDrive(p);
  p.restore();
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(40, 110, 200), 2.2, Qt::SolidLine, Qt::RoundCap));
  for (qreal radius : {5.0, 9.5}) {
    p.drawArc(QRectF(16 - radius, 12 - radius, 2 * radius, 2 * radius), 45 * 16, 90 * 16);
  }
}

// The agent: the program's tile with a disk drive under the waves.
void PaintAgent(QPainter &p) {
  Outlined(p, 1);
  p.setBrush(Vertical(1, 31, QColor(88, 170, 240), QColor(24, 88, 180)));
  p.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 6, 6);
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(kWhite, 2.4, Qt::SolidLine, Qt::RoundCap));
  // Smaller waves than on the program's tile, centred higher at y = 17, so that the white drive
  // fits below them from y = 20 to 27.
  for (qreal radius : {4.5, 9.0}) {
    p.drawArc(QRectF(16 - radius, 17 - radius, 2 * radius, 2 * radius), 45 * 16, 90 * 16);
  }
  p.setPen(Qt::NoPen);
  p.setBrush(kWhite);
  p.drawRoundedRect(QRectF(7, 20, 18, 7), 1.5, 1.5);
  p.setBrush(QColor(40, 190, 80));
  p.drawEllipse(QPointF(22, 23.5), 1.2, 1.2);
}

// ---- pictures --------------------------------------------------------------

// Status lights, 14 x 14.
QImage Led(const QColor &color) {
  return Draw(14, 14, 14, [&](QPainter &p) {
    QRadialGradient glow(QPointF(5.5, 5), 7);
    // Qt takes these as percentages: lighter(170) multiplies the brightness by 1.7 and darker(115)
    // divides it by 1.15. One base colour thus gives the highlight, the rim shade and the edge.
    glow.setColorAt(0, color.lighter(170));
    glow.setColorAt(1, color.darker(115));
    p.setPen(QPen(color.darker(160), 1));
    p.setBrush(glow);
    // Radius 6 plus half the pen's width reaches 6.5 from the centre at 7, which leaves half a
    // pixel free on each side of the 14-pixel image.
    p.drawEllipse(QPointF(7, 7), 6, 6);
  });
}

// Station pictures are 96 x 96; the bottom rows stay clear for the name the
// device lists draw over them.
constexpr int kPicture = 96;

// A soft shadow on the ground. The fade is circular with half the width as its radius, so it
// reaches full transparency at the left and right ends of the flat ellipse. Call it before the
// object it belongs to, which has to cover it, and set a pen afterwards, since it leaves none.
void Shadow(QPainter &p, QRectF under) {
  QRadialGradient shade(under.center(), under.width() / 2);
  shade.setColorAt(0, QColor(0, 0, 0, 70));
  shade.setColorAt(1, QColor(0, 0, 0, 0));
  p.setPen(Qt::NoPen);
  p.setBrush(shade);
  p.drawEllipse(under);
}

// Full-size station, older model: a low round dome.
void PaintSummitG(QPainter &p) {
  Shadow(p, QRectF(14, 56, 68, 12));
  p.setPen(QPen(QColor(150, 156, 166), 1));
  p.setBrush(Vertical(14, 62, QColor(250, 250, 252), QColor(196, 200, 208)));
  QPainterPath dome;
  dome.moveTo(14, 56);
  // The curve does not reach its control points: the top of the dome is at 0.25 * 56 + 0.75 * 22 =
  // 30.5, and the bulge below ends at y = 61, halfway between 56 and 66.
  dome.cubicTo(14, 22, 82, 22, 82, 56);
  dome.quadTo(48, 66, 14, 56);
  p.drawPath(dome);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 140, 230));
  p.drawEllipse(QPointF(48, 55), 2.4, 2.4);
}

// Compact station: a small upright block with a plug.
void PaintBreeze(QPainter &p) {
  Shadow(p, QRectF(28, 58, 40, 10));
  p.setPen(QPen(QColor(160, 164, 172), 1.2));
  p.setBrush(QColor(170, 174, 180));
  // The prongs reach down to y = 14, and the body drawn afterwards starts at 13.5, so their lower
  // ends disappear behind it.
  p.drawRect(QRectF(42, 6, 4, 8));
  p.drawRect(QRectF(50, 6, 4, 8));
  p.setBrush(Vertical(12, 62, QColor(252, 252, 253), QColor(206, 210, 216)));
  p.drawRoundedRect(QRectF(30.5, 13.5, 35, 49), 7, 7);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 190, 90));
  p.drawEllipse(QPointF(48, 56), 2, 2);
}

// Full-size station, newer model: a flat square box seen from above the front.
void PaintSummitN(QPainter &p) {
  Shadow(p, QRectF(12, 56, 72, 12));
  QPolygonF top;
  // The near edge runs from x = 12 to 84 at y = 40, exactly the width and top of the front face
  // drawn below, so the two meet without a gap. Change them together.
  top << QPointF(22, 22) << QPointF(74, 22) << QPointF(84, 40) << QPointF(12, 40);
  p.setPen(QPen(QColor(156, 160, 170), 1));
  p.setBrush(Vertical(22, 40, QColor(255, 255, 255), QColor(226, 229, 234)));
  p.drawPolygon(top);
  p.setBrush(Vertical(40, 60, QColor(214, 218, 224), QColor(178, 183, 191)));
  p.drawRoundedRect(QRectF(12, 40, 72, 20), 3, 3);
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 190, 90));
  p.drawEllipse(QPointF(48, 50), 2, 2);
}

// Storage station: a tall dark tower with vents.
void PaintStorageStation(QPainter &p) {
  Shadow(p, QRectF(20, 58, 56, 10));
  p.setPen(QPen(QColor(30, 32, 36), 1));
  p.setBrush(Vertical(6, 64, QColor(96, 100, 108), QColor(44, 46, 52)));
  p.drawRoundedRect(QRectF(26.5, 6.5, 43, 57), 5, 5);
  p.setPen(QPen(QColor(130, 136, 146), 1.2));
  // Gives five vents, at y = 14, 20, 26, 32 and 38. Whole numbers are exact in a qreal, so the
  // last one is reliably included.
  for (qreal y = 14; y <= 38; y += 6) p.drawLine(QPointF(33, y), QPointF(63, y));
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(60, 190, 90));
  p.drawEllipse(QPointF(48, 55), 2.2, 2.2);
}

// Wireless client: a laptop.
void PaintWirelessClient(QPainter &p) {
  // This shadow ends at y = 70, the lowest point of the five station pictures, which leaves 26 of
  // the 96 rows clear for the name.
  Shadow(p, QRectF(10, 60, 76, 10));
  p.setPen(QPen(QColor(70, 74, 82), 1.2));
  p.setBrush(Vertical(10, 50, QColor(120, 124, 132), QColor(70, 74, 82)));
  p.drawRoundedRect(QRectF(20, 10, 56, 40), 3, 3);
  p.setPen(Qt::NoPen);
  p.setBrush(Vertical(14, 46, QColor(110, 180, 245), QColor(30, 90, 170)));
  p.drawRect(QRectF(24, 14, 48, 32));
  QPolygonF base;
  base << QPointF(18, 51) << QPointF(78, 51) << QPointF(88, 62) << QPointF(8, 62);
  p.setPen(QPen(QColor(120, 124, 132), 1));
  p.setBrush(Vertical(51, 62, QColor(226, 228, 232), QColor(176, 180, 188)));
  p.drawPolygon(base);
  p.setPen(QPen(kWhite, 2.2, Qt::SolidLine, Qt::RoundCap));
  p.setBrush(Qt::NoBrush);
  // The waves are centred at (48, 38) and rise to y = 28, so they stay within the screen, which
  // spans y = 14 to 46.
  for (qreal radius : {5.0, 10.0}) {
    p.drawArc(QRectF(48 - radius, 38 - radius, 2 * radius, 2 * radius), 45 * 16, 90 * 16);
  }
}

// Port pictures: 68 x 56, a network socket with a mark above it.
constexpr int kPortWidth = 68;
constexpr int kPortHeight = 56;

// With kNone, PaintPortMark draws nothing.
enum class PortMark { kCheck, kArrow, kNone };

// The shape is the same for both states; enabled only switches to paler greys. It takes up the
// area from y = 24 down, below the network sign and the mark.
void PaintSocket(QPainter &p, bool enabled) {
  QColor frame = enabled ? QColor(70, 76, 86) : QColor(175, 178, 184);
  QColor hole = enabled ? QColor(30, 32, 36) : QColor(205, 207, 211);
  p.setPen(QPen(frame, 1.5));
  p.setBrush(enabled ? QColor(222, 225, 230) : QColor(238, 239, 241));
  p.drawRoundedRect(QRectF(14, 24, 40, 30), 3, 3);
  QPolygonF jack;
  // A wide opening with a narrower notch below it for the plug's latch, traced clockwise from the
  // top left.
  jack << QPointF(20, 30) << QPointF(48, 30) << QPointF(48, 44) << QPointF(40, 44) << QPointF(40, 49)
       << QPointF(28, 49) << QPointF(28, 44) << QPointF(20, 44);
  p.setPen(Qt::NoPen);
  p.setBrush(hole);
  p.drawPolygon(jack);
  p.setPen(QPen(enabled ? QColor(200, 170, 60) : QColor(220, 220, 220), 1));
  // Draws eight contacts, from x = 23 to 44; the next step, 47, is past the limit.
  for (qreal x = 23; x <= 45; x += 3) p.drawLine(QPointF(x, 31), QPointF(x, 35));
}

// The network side: a globe for the port to the Internet, three linked
// squares for a port of the local network.
void PaintPortKind(QPainter &p, bool wan, bool enabled) {
  QColor ink = enabled ? QColor(40, 100, 180) : QColor(180, 184, 190);
  p.setPen(QPen(ink, 1.5));
  p.setBrush(Qt::NoBrush);
  if (wan) {
    p.drawEllipse(QPointF(18, 11), 8, 8);
    p.drawEllipse(QPointF(18, 11), 3.5, 8);
    p.drawLine(QPointF(10, 11), QPointF(26, 11));
  } else {
    p.drawLine(QPointF(13, 15), QPointF(23, 15));
    p.drawLine(QPointF(18, 15), QPointF(18, 9));
    p.setBrush(ink);
    // The squares come after the lines so that they cover the line ends.
    p.drawRect(QRectF(10, 13, 5, 5));
    p.drawRect(QRectF(21, 13, 5, 5));
    p.drawRect(QRectF(15.5, 4, 5, 5));
  }
}

void PaintPortMark(QPainter &p, PortMark mark) {
  if (mark == PortMark::kCheck) {
    p.setPen(QPen(QColor(20, 120, 50), 1));
    p.setBrush(QColor(50, 190, 80));
    p.drawEllipse(QPointF(50, 11), 9, 9);
    p.setPen(QPen(kWhite, 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    QPolygonF tick;
    tick << QPointF(45.5, 11) << QPointF(49, 14.5) << QPointF(55, 7.5);
    // A polyline stays open; drawPolygon would join the last point to the first and turn the tick
    // into a triangle.
    p.drawPolyline(tick);
  } else if (mark == PortMark::kArrow) {
    QPolygonF arrow;
    // The arrow points down, its tip at y = 21 just above the socket's frame.
    arrow << QPointF(46, 1) << QPointF(54, 1) << QPointF(54, 11) << QPointF(59, 11) << QPointF(50, 21)
          << QPointF(41, 11) << QPointF(46, 11);
    p.setPen(QPen(QColor(170, 90, 0), 1));
    p.setBrush(QColor(245, 150, 20));
    p.drawPolygon(arrow);
  }
}

// Width and units are both 68, so one unit is one pixel and the paint functions can use pixel
// positions on the 68 x 56 canvas. Capturing by reference works because Draw runs the lambda
// before it returns.
QImage Port(bool wan, PortMark mark, bool enabled) {
  return Draw(kPortWidth, kPortHeight, kPortWidth, [&](QPainter &p) {
    PaintPortKind(p, wan, enabled);
    PaintPortMark(p, mark);
    PaintSocket(p, enabled);
  });
}

// The closing page's success picture, 64 x 64: a green disc with a tick.
QImage Success() {
  return Draw(64, 64, 64, [](QPainter &p) {
    Shadow(p, QRectF(10, 54, 44, 8));
    p.setPen(QPen(QColor(30, 120, 52), 1.5));
    p.setBrush(Vertical(4, 56, QColor(96, 208, 112), QColor(36, 150, 64)));
    p.drawEllipse(QPointF(32, 30), 25, 25);
    // drawPath fills even an open path as if it were closed, so a brush left on here would fill
    // the inside of the tick.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kWhite, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(19, 31);
    tick.lineTo(28, 40);
    tick.lineTo(45, 21);
    p.drawPath(tick);
  });
}

// The online-account service's logo: a cloud over three linked nodes.
QImage Nubimesh() {
  return Draw(64, 64, 64, [](QPainter &p) {
    QPainterPath cloud;
    cloud.addEllipse(QPointF(22, 28), 13, 12);
    cloud.addEllipse(QPointF(36, 22), 15, 15);
    cloud.addEllipse(QPointF(48, 30), 11, 10);
    cloud.addRoundedRect(QRectF(10, 28, 48, 12), 6, 6);
    // Under the default odd-even rule, areas where two of the shapes overlap would count as
    // outside and become holes. The rule has to be set before simplified() reads it.
    cloud.setFillRule(Qt::WindingFill);
    p.setPen(QPen(QColor(40, 96, 176), 1.5));
    p.setBrush(Vertical(6, 40, QColor(150, 200, 250), QColor(60, 130, 220)));
    // simplified() merges the overlapping shapes into one outline; otherwise the pen would trace
    // every ellipse inside the cloud.
    p.drawPath(cloud.simplified());
    const QPointF nodes[] = {QPointF(16, 54), QPointF(32, 48), QPointF(48, 54)};
    p.setPen(QPen(QColor(70, 74, 82), 2));
    p.drawLine(QPointF(32, 40), nodes[1]);
    p.drawLine(nodes[0], nodes[1]);
    p.drawLine(nodes[1], nodes[2]);
    p.setBrush(QColor(250, 250, 250));
    // Drawn last, so the filled nodes hide the ends of the links that run to their centres.
    for (const QPointF &node : nodes) p.drawEllipse(node, 4, 4);
  });
}

QImage Icon(int size, void (*paint)(QPainter &)) {
  return Draw(size, size, kIconUnits, paint);
}

// Canvas and units are both 96, so station pictures are drawn at one unit per pixel.
QImage Picture(void (*paint)(QPainter &)) {
  return Draw(kPicture, kPicture, kPicture, paint);
}

// For id 129 and size 16 this gives "icon-129-16.png".
QString IconFile(int id, int size) {
  return QString("icon-%1-%2.png").arg(id).arg(size);
}

}  // namespace

// Returns 32 images: 17 icons, then 3 lights, 5 station pictures, 5 port pictures and 2 logos. A
// new icon needs only a table row and its paint function; any other picture needs its own
// push_back.
std::vector<DrawnImage> DrawAllImages() {
  struct IconRow {
    int id;
    std::vector<int> sizes;
    void (*paint)(QPainter &);
  };
  // Toolbar icons are 32 x 32; the program's icon is also the windows' and
  // the alerts' (16, 48); the error arrow sits beside a setting at 16; the
  // agent's icon is its tray icon (16) and its dialogs'.
  const IconRow icons[] = {
      {129, {16, 32, 48}, PaintProgram},
      {533, {32}, PaintInternet},
      {227, {32}, PaintMusic},
      {249, {32}, PaintPrinter},
      {534, {32}, PaintDrive},
      {505, {32}, PaintGear},
      {118, {32, 48}, PaintFirmware},
      {241, {16}, PaintErrorArrow},
      {128, {16, 32, 48}, PaintDiskPreferences},
      {143, {16, 32, 48}, PaintAgent},
  };
  std::vector<DrawnImage> images;
  for (const IconRow &row : icons) {
    // Each size is painted afresh from the shapes, not resized from another image, so the edges
    // are smoothed for that size.
    for (int size : row.sizes) images.push_back({IconFile(row.id, size), Icon(size, row.paint)});
  }
  images.push_back({"BlueLEDPNG.png", Led(QColor(40, 120, 232))});
  images.push_back({"YellowLEDPNG.png", Led(QColor(240, 176, 0))});
  images.push_back({"GreenLEDPNG.png", Led(QColor(40, 184, 72))});
  images.push_back({"SummitGPNG.png", Picture(PaintSummitG)});
  images.push_back({"BreezePNG.png", Picture(PaintBreeze)});
  images.push_back({"SummitNPNG.png", Picture(PaintSummitN)});
  images.push_back({"BASE_106_PNG.png", Picture(PaintStorageStation)});
  images.push_back({"WirelessPNG.png", Picture(PaintWirelessClient)});
  images.push_back({"WanCheckPNG.png", Port(true, PortMark::kCheck, true)});
  images.push_back({"LanCheckPNG.png", Port(false, PortMark::kCheck, true)});
  images.push_back({"WanArrowPNG.png", Port(true, PortMark::kArrow, true)});
  images.push_back({"LanArrowPNG.png", Port(false, PortMark::kArrow, true)});
  // The only port picture in the disabled colours, and the only one without a mark.
  images.push_back({"LanDisabledPNG.png", Port(false, PortMark::kNone, false)});
  images.push_back({"SuccessPNG.png", Success()});
  images.push_back({"NubimeshPNG.png", Nubimesh()});
  return images;
}

QImage ContactSheet(const std::vector<DrawnImage> &images) {
  constexpr int kCell = 104;
  constexpr int kColumns = 8;
  // Rounds up to whole rows: 32 images give 39 / 8 = 4 rows, 33 would give 5. An empty list gives
  // no rows and therefore a null image.
  const int rows = static_cast<int>((images.size() + kColumns - 1) / kColumns);
  QImage sheet(kColumns * kCell, rows * kCell, QImage::Format_ARGB32);
  sheet.fill(QColor(236, 236, 236));
  QPainter p(&sheet);
  p.setPen(QColor(200, 200, 200));
  for (size_t i = 0; i < images.size(); ++i) {
    const int column = static_cast<int>(i % kColumns);
    const int row = static_cast<int>(i / kColumns);
    // One less than the cell because drawRect with a one-pixel pen covers one pixel more than the
    // rectangle's size: 103 becomes 104, and the border fills the cell exactly.
    const QRect cell(column * kCell, row * kCell, kCell - 1, kCell - 1);
    // Starts one pixel in, so white fills just the 102 x 102 pixels inside the border.
    p.fillRect(cell.adjusted(1, 1, 0, 0), Qt::white);
    p.drawRect(cell);
    const QImage &image = images[i].image;
    // Centres the image at its own size, neither scaled nor clipped. A 96-pixel picture fits
    // inside the border; one larger than the cell would run over its neighbours.
    p.drawImage(cell.center() - QPoint(image.width() / 2, image.height() / 2), image);
  }
  return sheet;
}
