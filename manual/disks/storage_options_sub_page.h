// StorageOptionsSubPage: file sharing of the Disks section (sub-page 65):
// whether it is on, how shared disks are secured (accounts, a disk password
// or the device password), guest access, sharing over the WAN and wide-area
// announcements, and the Windows file sharing workgroup and WINS server.
// Property controls stored one setting at a time. GUI thread only.
#pragma once

#include <cstdint>

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"

constexpr int32_t kFileSharingHelpTopic = 2117;
constexpr UINT IDC_CONFIGURE_ACCOUNTS = 28816;
// The security modes of bsFM.
constexpr int32_t kFileSharingWithAccounts = 0;
constexpr int32_t kFileSharingWithDiskPassword = 1;
constexpr int32_t kFileSharingWithDevicePassword = 2;

class StorageOptionsSubPage : public ConfigPage {
 public:
  StorageOptionsSubPage() { pageCode = kPageDisks + 1; }

  BOOL OnInitDialog() override;
  BOOL OnKillActive() override { return StoreOnKillActive(); }
  // After a change of the security mode only the controls below its popup
  // are built again.
  void PopulateControls(bool firstPopulation) override;
  // The disk password pair must match and not be empty in the disk
  // password mode.
  bool Validate(bool reportErrors) override;
  // With file sharing off only bsFS is stored.
  bool StoreSettings() override;
  int32_t GetHelpTopicId() override { return kFileSharingHelpTopic; }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  void EnableControls(bool enabled);
  void OnFileSharingClicked();
  // Accounts are confirmed once per page; the controls of the new mode
  // follow, and the accounts tab with them.
  void OnSecurityModeChanged();
  void OnShareOverWanClicked();

  int modeChangeRefresh = 0;
  int wideAreaChecked = 0;
  int canSwitchFileSharing = 0;
  int accountsWarningShown = 0;
  // The user chose the disk password's mode: until a password is stored the
  // session reads it as the device password's, which a refill must not show.
  int diskPasswordChosen = 0;

 private:
  // The mode chosen in the popup; -1 without a choice.
  int32_t ChosenMode() const;
  // The popup loaded with the stored mode shows the disk password's mode
  // when the user chose it and the session reads it as the device
  // password's; the mode shown.
  int32_t ShowChosenMode(int32_t storedMode);
  bool IsChecked(uint32_t code) const;
};
