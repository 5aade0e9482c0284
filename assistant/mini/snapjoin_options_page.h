// The single page of the client options assistant (setting code ecMA):
// whether the station lets wireless clients ask to join without the
// network password, whether that needs the station's password, and the
// devices the station ignores. Removing an ignored device is sent to the
// station at once; the list is re-read from the station after it answered.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "assistant/mini/options_page.h"

constexpr UINT IDC_IGNORED_DEVICES = 29449;
constexpr UINT IDC_REMOVE_IGNORED_DEVICE = 29450;

// Snap.
class SnapJoinOptionsMiniAssistantPage : public MiniAssistantOptionsPage {
 public:
  explicit SnapJoinOptionsMiniAssistantPage(BaseStationConfigWin *session);
  bool BuildLayout() override;
  void GetTitleKey(std::string *out) const override { *out = "CorvaWiFiConnectOptions"; }
  uint32_t GetPageCode() const override;
  int32_t StoreOptions() override;

  // The first selected row of the ignored devices, -1 without one.
  int selectedIgnoredRow = -1;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnIgnoredDeviceChanged(NMHDR *, LRESULT *result);
  LRESULT OnIgnoreDone(WPARAM, LPARAM);
  LRESULT OnIgnoreFailed(WPARAM, LPARAM);
  LRESULT OnRefreshed(WPARAM wParam, LPARAM lParam);
  LRESULT OnRefreshFailed(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // The bsEP box and its text follow the bsEC box.
  void OnEnrolmentClicked();
  void OnRemoveClicked();
  // The list's rows from the names of sjcf's ignored devices; false
  // without sjcf.
  bool FillIgnoredDevices();
  // sjcf's ignored devices (borrowed), null when there are none.
  KVTypeRef IgnoredDevices() const;
  // A text block with the station's product name in it.
  void AddProductTextBlock(const char *key);
};
