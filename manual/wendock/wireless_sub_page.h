// WirelessSubPage: sub-page 1 of the Wendock section, the wireless network:
// its mode (create, join, extend, WDS or off), name, security and password,
// radio mode and channel. A change of a popup rebuilds the rows under it and
// applies the change's side effects to other settings; a change of the
// network mode refills every page. In the join and extend modes the name is
// a combo box of the networks around. It opens the wireless-options,
// client-options and dual-channel mini assistants. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "core/kv/kv_object.h"
#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"

constexpr int32_t kWirelessHelpTopic = 2060;
constexpr UINT IDC_WIRELESS_OPTIONS = 28960;
constexpr UINT IDC_CONFIGURE_RADIUS = 28961;
constexpr UINT IDC_CHANNELS_TEXT = 29296;
constexpr UINT IDC_EDIT_CHANNELS = 29297;

// The security modes of bsSM.
constexpr int32_t kSecurityModeNone = 1;
constexpr int32_t kSecurityModeWEP40 = 2;
constexpr int32_t kSecurityModeWEP128 = 3;
constexpr int32_t kSecurityModeWPA = 4;
constexpr int32_t kSecurityModeWPAWPA2 = 5;
constexpr int32_t kSecurityModeWPA2 = 7;
constexpr int32_t kSecurityModeTSN = 8;
constexpr int32_t kSecurityModeWPAWPA2Enterprise = 10;
constexpr int32_t kSecurityModeWPA2Enterprise = 12;
// The password of a Transitional Security Network, in characters.
constexpr int32_t kTSNPasswordLength = 13;
constexpr int32_t kWPAPasswordMaxLength = 64;
// bs8M shown as "Automatic" on dual-band stations.
constexpr int32_t kRadioModeDualAutomatic = 0x50006;
// bsRC of a radio choosing its channel itself.
constexpr int32_t kChannelAutomatic = 1000;

class WirelessSubPage : public ConfigPage {
 public:
  WirelessSubPage() { pageCode = kPageWendock + 1; }
  ~WirelessSubPage() override;

  BOOL OnInitDialog() override;
  int32_t GetHelpTopicId() override { return kWirelessHelpTopic; }
  void PopulateControls(bool firstPopulation) override;
  // The network name once (non-ASCII asks), then the password pair and its
  // key for the security mode; alerts only with reportErrors.
  bool Validate(bool reportErrors) override;
  bool StoreSettings() override;
  BOOL OnKillActive() override { return StoreOnKillActive(); }
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

  // The mode popup and the security mode (and with it the password).
  bool StoreModeAndSecurity();
  // The network mode the popup shows in *mode, written to every radio when
  // the user chose it; false when none is shown or it cannot be written.
  bool StoreChosenMode(int32_t *mode);
  // The change handlers of the popups.
  void OnNetworkModeChanged();
  void OnSecurityModeChanged();
  void OnRadioModeChanged();
  void OnChannelChanged();
  void OnExtendClicked();
  // The networks offered in the name combo: the station's own scan, else
  // this computer's.
  void FillNetworkList();
  void OnNetworkChosen();
  // Runs the mini assistant of woMA or ecMA; a Finish refills every page.
  void OpenOptions(uint32_t code);
  void EditChannels();
  // Rebuilds the channel rows when the Edit button's presence is wrong.
  void CheckDualChannels();

  uint8_t securityChanging = 0;
  uint8_t modeChanging = 0;
  uint8_t radioModeChanging = 0;
  uint8_t extendChanging = 0;
  uint8_t channelLayoutChanging = 0;
  int32_t builtMode = 0;
  uint8_t nonAsciiWarned = 0;
  uint8_t wpa2Warned = 0;
  KVTypeRef networkList = nullptr;  // owned: {raNm, bsSM} of the offered networks
  uint8_t supports5GHzN = 0;
  int32_t channelBeforeEdit = 0;

 private:
  // The selected item data of a property popup; -1 without a popup or a
  // selection.
  int32_t PopupValue(uint32_t code) const;
  // Whether the popup shows the station's own value, which no choice offers.
  bool ShowsStationValue(uint32_t code) const;
  // Selects the item of that value; false when the popup has none.
  bool SelectPopupValue(uint32_t code, int32_t value);
  bool IsCodeChecked(uint32_t code) const;
  // The rows under the network-mode popup; false when a read failed in a
  // way that ends the build.
  bool AddNameRows(int32_t mode);
  void AddClientRows(int32_t mode, int32_t security);
  void AddRadioModeRows();
  bool AddChannelRows();
  void AddSecurityRows();
  bool AddOptionsButton();
  // Reads bsRC of radios 0 and 1; false on a single-radio station or a
  // failed read.
  bool ReadDualChannels(int32_t *first, int32_t *second);
  int32_t RadioCount();
  // Runs the security change for a value set in the popup by code.
  void ApplySecurityMode(int32_t securityMode);
  // Appends a network to the combo and the list unless named already.
  void OfferNetwork(CComboBox *combo, const std::string &name, int32_t securityMode);
  bool RunMiniAssistant(uint32_t code);
};
