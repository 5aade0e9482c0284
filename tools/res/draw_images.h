// The program's icons and pictures, drawn with QPainter on QImage (no fonts,
// no window system), so that every build writes the very same PNG bytes.
#pragma once

#include <QImage>
#include <QString>
#include <vector>

struct DrawnImage {
  QString fileName;  // "icon-<id>-<size>.png" or "<Name>.png", as res-compile.py reads them
  QImage image;
};

std::vector<DrawnImage> DrawAllImages();

// All images side by side on one sheet, in the order given, for looking at.
QImage ContactSheet(const std::vector<DrawnImage> &images);
