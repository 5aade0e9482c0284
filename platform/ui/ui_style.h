// The programs' style: Fusion in Fusion's colours, painted on the painting
// thread alone.
#pragma once

class QStyle;

namespace ui {

// A new instance of the style, for QApplication::setStyle.
QStyle *NewProgramStyle();

}  // namespace ui
