// An invisible static control whose rectangle marks where a window embeds
// its right-hand pane.
#pragma once

#include "platform/ui/ui.h"

class InvisibleContentStatic : public CStatic {
 public:
  InvisibleContentStatic() = default;
  ~InvisibleContentStatic() override = default;
};
