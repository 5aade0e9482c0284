// The About box (template 144): the program's name in the title font, its
// version and legal notice, its icon.
#pragma once

#include "platform/ui/ui.h"

class AboutDialog : public CDialog {
 public:
  explicit AboutDialog(CWnd *parent = nullptr);
  BOOL OnInitDialog() override;

 private:
  CFont titleFont_;
};
