// WDSSubPage: sub-page 2 of the Wendock section, the wireless distribution
// system: the station's role (bsWM: main, relay or remote), whether wireless
// clients may join (bsAC), the main station's MAC (relay and remote) and the
// peer list wdLs (main and relay, at most four rows), all at the 2.4 GHz
// radio's key path.
//
// The page edits `peers`, a working copy of wdLs whose entry 0 is the main
// station's ("MAIN") for a relay or a remote, so that a list row is entry
// row + PeerRowOffset(). It is validated and stored through the Wendock
// page only (leaving the tab neither checks nor stores). GUI thread only.
#pragma once

#include <cstdint>

#include "core/kv/kv_owned.h"
#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"
#include "platform/ui/ui_list_ctrl.h"

constexpr int32_t kWDSHelpTopic = 2045;
constexpr UINT IDC_WDS_PEER_LIST = 29445;
constexpr UINT IDC_WDS_ADD_PEER = 28673;
constexpr UINT IDC_WDS_REMOVE_PEER = 28674;
constexpr UINT IDC_WDS_EDIT_PEER = 28675;
// The main station's MAC field and its label text (general texts).
constexpr char kWDSMainFieldName[] = "MAIN";
constexpr char kWDSMainLabelKey[] = "WDSMainLabel";


// Puts {"PeerMAC" = macText or all zeros when empty, "Description" = "",
// "MAIN" = ""} at index 0 of peers; false when it cannot be made.
bool InsertMainEntry(KVTypeRef peers, const char *macText);

class WDSSubPage : public ConfigPage {
 public:
  // bsWM.
  static constexpr int32_t kModeOff = 0;
  static constexpr int32_t kModeMain = 1;
  static constexpr int32_t kModeRelay = 2;
  static constexpr int32_t kModeRemote = 3;
  static constexpr int32_t kMaxPeers = 4;

  WDSSubPage() { pageCode = kPageWendock + 2; }

  BOOL OnInitDialog() override;
  BOOL OnKillActive() override { return CPropertyPage::OnKillActive(); }
  int32_t GetHelpTopicId() override { return kWDSHelpTopic; }
  void PopulateControls(bool firstPopulation) override;
  // For a relay or a remote: a main MAC that is given, well formed and not
  // one of the listed peers.
  bool Validate(bool reportErrors) override;
  bool StoreSettings() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) override;

  // Rows from peers and the main MAC into its field; the layout's error.
  int32_t LoadPeerList();
  void UpdateButtons();
  void EnableControls(bool enable);
  void AddPeer();
  void RemovePeers();
  void EditPeer();
  // The user chose another role: what was edited is stored under the old
  // one, the new one set up (bsAC, bsIC, bsRM, the main entry) and the
  // pages filled again.
  void ChangeMode(int32_t mode);

  CWnd *addButton = nullptr;
  CWnd *removeButton = nullptr;
  CWnd *editButton = nullptr;
  int modeChanging = 0;
  int previousMode = 0;
  KVOwned peers;

 private:
  std::string RadioPath(uint32_t code) const;
  bool ReadMode(int32_t *mode) const;
  // The popup's mode, -1 without a choice.
  int32_t ChosenMode() const;
  CListCtrl *PeerList() const;
  // 1 when entry 0 is the main station's.
  int32_t PeerRowOffset() const;
  void RebuildPeersFromList();
  void StoreMainEntry();
};
