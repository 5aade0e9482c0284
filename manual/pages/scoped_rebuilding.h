// ScopedRebuilding: sets a section page's rebuilding flag for a scope, so
// that the tabs the section switches to meanwhile do not validate or store
// the tab they leave; the flag's earlier value comes back at the end.
#pragma once

#include "manual/pages/config_page.h"

class ScopedRebuilding {
 public:
  explicit ScopedRebuilding(ConfigPage *page) : page_(page), saved_(page->rebuilding) {
    page->rebuilding = 1;
  }
  ~ScopedRebuilding() { page_->rebuilding = saved_; }
  ScopedRebuilding(const ScopedRebuilding &) = delete;
  ScopedRebuilding &operator=(const ScopedRebuilding &) = delete;

 private:
  ConfigPage *page_;
  int saved_;
};
