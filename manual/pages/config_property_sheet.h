// ConfigPropertySheet: the tab sheet of a section page's sub-pages, embedded
// in the section page. GUI thread only.
#pragma once

#include "platform/ui/ui.h"

class ConfigPropertySheet : public CPropertySheet {
 public:
  ConfigPropertySheet() : CPropertySheet(u"") {}

  // Keys go first to the top-level window when it is a dialog, so that its
  // accelerators and F1 work while the focus is in a sub-page.
  BOOL PreTranslateMessage(MSG *msg) override;
};
