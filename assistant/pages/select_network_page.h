// SelectNetworkPage ('SlNt'): the base stations whose configuration was
// saved on this computer and the wireless networks of a scan, for the
// choice of the network a station on the Ethernet network uses.
// ReplaceNetworkPage ('Repl'): the same list, for the choice of the base
// station or router the new station replaces; it first lists only
// networks this computer knows and widens the list on request or when none
// is found.
//
// Leaving with a saved configuration imports it into the session (without
// radio secrets, which saved copies never hold); leaving with a scanned
// network stores its name, radio mode and security mode. Leaving with
// nothing selected changes nothing. Shown again, the page takes back what
// the entry brought, so that only the entry chosen last is written.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "assistant/pages/kept_edits.h"
#include "assistant/sheet/assistant_config_page.h"
#include "core/kv/kv_owned.h"

constexpr UINT IDC_NETWORK_LIST = 4133;
constexpr UINT IDC_NETWORK_LIST_BUTTON = 4134;

class WendockAssistant;

// Where a list entry comes from.
constexpr int32_t kOriginSavedConfiguration = 2;
constexpr int32_t kOriginScannedNetwork = 3;

class SelectNetworkPage : public AssistantConfigPage {
 public:
  // One row of the list: its source record (a saved configuration's
  // listing record, or a scanned network's settings), the MAC in upper-case
  // colon form and the key that puts saved configurations first.
  struct Entry {
    int32_t origin = 0;
    std::string name;
    KVOwned dict;
    std::string address;
    std::string sort;
  };

  explicit SelectNetworkPage(uint32_t pageId = four_char_codes::C("SlNt"));

  // Needs a session. Takes back the entry chosen before, then builds the
  // list and fills it from a new scan.
  bool SetUpPage() override;
  // Always true: the next page from what the chosen entry brought into the
  // session (WSec without a choice).
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
  int GetFlowCategory() const override { return kFlowCategoryWireless; }

  CString TopText() const;
  CString BottomText() const;
  // The entries in list order.
  const std::vector<std::unique_ptr<Entry>> &entries() const { return entries_; }
  bool showAll() const { return showAll_; }

 protected:
  DECLARE_MESSAGE_MAP()

  BOOL OnInitDialog() override { return InitWithStandardLayout(); }
  // Rescan, More Choices or Fewer Choices: scans again and refills.
  void OnListButton();
  // The entry of the selected row, or null.
  const Entry *SelectedEntry() const;

  const bool replace_;

 private:
  void Fill();
  // Steps of the fill; false when the fill stops.
  void AddSavedConfigurations();
  bool AddScannedNetworks(WendockAssistant &assistant, bool allNetworks);
  bool IsListed(const std::string &macText) const;
  // Rows for the entries; false when one cannot be shown.
  bool FillListControl();
  void SetButtonTitle(const CString &title);
  // The saved configuration into the session as importable edits: all of
  // them, or none when the file does not read or a setting is refused.
  int32_t ImportSavedConfiguration(const Entry &entry);
  // The scanned network's name, radio mode and security mode into the
  // session; stops at the first failed read or store.
  void ApplyScannedNetwork(KVTypeRef network);
  // Puts the session's edits (also those made after this page), the
  // summary's source and the role back as they were before the entry last
  // chosen.
  void TakeBackChosenEntry();

  // The session's edits and the role before the entry last chosen was
  // brought in.
  std::optional<KeptEdits> beforeEntry_;
  int32_t roleBeforeEntry_ = 0;
  KVOwned saved_;
  std::vector<std::unique_ptr<Entry>> entries_;
  bool showAll_ = false;
};

class ReplaceNetworkPage : public SelectNetworkPage {
 public:
  ReplaceNetworkPage();
  // The base's choice, then by the entry: a scanned network goes on by its
  // security mode, a saved configuration by its network mode (bsNM).
  bool ValidateAndChooseNext(uint32_t *nextPageId) override;
};
