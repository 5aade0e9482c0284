// AssistantInternetReconfigurePage ('RCIn'): the Internet page of
// reconfigure mode. It shows the connection type (bsIC) as a popup and hosts
// the detail page of that type: the detail page's controls are built on this
// page, under the popup, and its commands reach it through this page.
#pragma once

#include <cstdint>
#include <memory>

#include "assistant/pages/internet_reconfig_shim.h"

// The bsIC popup's selection change.
constexpr UINT IDC_CONNECTION_TYPE_POPUP = 18755;

class AssistantInternetReconfigurePage : public AssistantConfigPage {
 public:
  AssistantInternetReconfigurePage();
  ~AssistantInternetReconfigurePage() override;

  bool SetUpPage() override;
  // With "change", the detail page decides (its next id is not used);
  // the next page is the next category's.
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  int GetFlowCategory() const override { return kFlowCategoryInternet; }
  CString MoreInfoKey() const override;
  void OnChangeChoiceChanged(bool change) override;

  // The popup's value, once stored, brings the detail page of its type.
  void OnConnectionTypeChanged();
  // The page (owned from now on, null: none) replaces the hosted one and
  // gets this page's flags, session, layout and window.
  void AttachDetailPage(AssistantInternetReconfigShim *page);

  AssistantInternetReconfigShim *embedded() const { return embedded_.get(); }

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override { return InitWithStandardLayout(); }

 private:
  void OnConfigureCommand();
  void OnAOLCommand();
  void OnOtherProviderCommand();

  std::unique_ptr<AssistantInternetReconfigShim> embedded_;
};
