// AssistantConfigPage: a page of the setup assistant, known by a
// four-character id, with the operations the main window calls on the
// active page.
#pragma once

#include <cstdint>

#include "platform/ui/ui.h"

class AssistantConfigPage : public CPropertyPage {
 public:
  AssistantConfigPage(uint32_t pageId, UINT templateId);

  uint32_t pageId() const { return pageId_; }

  // The list of stations changed.
  virtual void Refresh() {}
  // A rescan is about to start.
  virtual void OnRescanNotice() {}
  // False keeps the page; else *nextPageId (0: none) is the page to show.
  virtual bool ValidateAndChooseNext(uint32_t *nextPageId);
  // The table-494 key of the More Info button's help text; empty: none.
  virtual CString MoreInfoKey() const { return CString(); }
  virtual CString MoreInfoTitle() const { return CString(); }
  virtual void OnMoreInfo() {}

 private:
  uint32_t pageId_;
};
