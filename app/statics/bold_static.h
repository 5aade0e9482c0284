// BoldStatic: a label in the bold form of the layer's GUI font. The font is
// made when the window is created or subclassed and lives with the object.
#pragma once

#include "platform/ui/ui.h"

class BoldStatic : public CStatic {
 public:
  void PreSubclassWindow() override;

 private:
  CFont font_;
};
