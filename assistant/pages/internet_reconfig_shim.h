// AssistantInternetReconfigShim: the base of the Internet detail pages
// (Ethernet, PPPoE, modem). A detail page works as a page of its own or
// embedded in the Internet reconfigure page, which then hosts its controls:
// every control a detail page makes, reads, writes or focuses goes through
// activeLayout and hostWindow, never through the page's own window.
//
// Ownership: activeLayout and hostWindow are borrowed; an embedded page is
// owned by its host and never gets a window of its own. GUI thread only.
#pragma once

#include <cstdint>

#include "assistant/sheet/assistant_config_page.h"

// The commands the hosting page forwards: the waCV popup's selection change
// and the modem page's two provider radios.
constexpr UINT IDC_CONFIGURE_IPV4_POPUP = 17238;
constexpr UINT IDC_MODEM_USE_AOL = 4122;
constexpr UINT IDC_MODEM_USE_OTHER_ISP = 4123;

class AssistantInternetReconfigShim : public AssistantConfigPage {
 public:
  AssistantInternetReconfigShim(uint32_t pageId, UINT templateId);

  int GetFlowCategory() const override { return kFlowCategoryInternet; }
  // The base's, with the active layout bound to the session.
  bool SetUpPage() override;

  // The layout the controls go into: this page's own until a host sets its.
  WDLayoutManager *activeLayout;
  // The window whose controls are read, written and focused.
  CWnd *hostWindow;

 protected:
  // The common initialisation of a page of its own.
  BOOL OnInitDialog() override;

  CWnd *HostItem(UINT id) const;
  bool IsTicked(UINT id) const;
  void Tick(UINT id) const;
  // The text of the property's field; empty when there is none.
  CString FieldText(uint32_t code) const;
  // The value of the property's popup selection; false without one.
  bool SelectedValue(uint32_t code, int32_t *value) const;
  void FocusProperty(uint32_t code) const;
  // CheckTextField with the refused field focused.
  bool CheckField(uint32_t code) const;
  // A confirmation radio across the whole column at x 20; false when it
  // cannot be made.
  bool AddConfirmationRadio(UINT id, const char *key) const;
  // The yes radio starts the group that the no radio, added later, ends.
  void StartConfirmationGroup(UINT yesId) const;
};
