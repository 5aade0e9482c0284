// EquivalentNetworkPasswordDialog: what a computer without this program
// enters to join the station's wireless networks: the WEP key a WEP
// password stands for (as text and in hexadecimal), the WPA password and
// pre-shared key of the main network, of a separate 5 GHz network and of
// the guest network. It reads the session's pending values and only shows
// them; OK closes it. The secrets shown are never logged. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/layout/layout_manager_dialog.h"

class BaseStationConfigWin;

class EquivalentNetworkPasswordDialog : public LayoutManagerDialog {
 public:
  // session: not owned; it outlives the dialog.
  EquivalentNetworkPasswordDialog(CWnd *parent, BaseStationConfigWin *session);
  ~EquivalentNetworkPasswordDialog() override;

  BOOL OnInitDialog() override;

 private:
  struct GuestNetwork {
    bool shown = false;
    std::string name;
    std::string password;
  };
  // Text blocks 12 pixels right of the icon; a label sits 8 pixels closer
  // to its value than other rows. The heading's text is the key's with the
  // product's short name.
  void AddHeading(const std::string &name, const char *key);
  void AddLabel(const std::string &name, const CString &text, bool bold);
  void AddValue(const std::string &name, const CString &text);
  // A 64-digit key as two rows of 32, named prefix + "PSK0To32" and
  // prefix + "PSK32To64".
  void AddKeyRows(const std::string &prefix, const std::string &hexKey);
  // Each returns false when the content ends there; *added tells whether
  // the main network showed anything.
  bool ReadGuestNetwork(GuestNetwork *guest);
  bool AddMainNetwork(const GuestNetwork &guest, bool *added);
  bool AddWEPNetwork(int32_t securityMode);
  bool AddWPANetwork(const GuestNetwork &guest);
  void AddTSNNetwork();
  void AddGuestNetwork(const GuestNetwork &guest, bool headingShown);
  int32_t TextLeft() const;

  BaseStationConfigWin *session_;
};
