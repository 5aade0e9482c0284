// The Advanced section's firewall tabs, whose tables are dictionaries
// {"entries": array} edited row by row through a mini assistant and written
// at once after each of its edits:
//  - FirewallSubPage (code 82, tab "Port Mapping" on stations with FrWl):
//    fire, one row per service with a check box for "entryEnabled"; the
//    hosts follow the DHCP network (dhBg);
//  - IPv6FirewallSubPage (code 86): the options 6pmp, 6trd and 6sec and the
//    exceptions of 6fwl.
// The working copy (`table`, owned) is replaced by every PopulateControls;
// `rows` is its "entries". GUI thread only.
#pragma once

#include <cstdint>

#include "manual/advanced/table_sub_page.h"
#include "manual/pages/page_codes.h"

constexpr int32_t kFirewallHelpTopic = 2089;
constexpr int32_t kIPv6FirewallHelpTopic = 2127;
constexpr UINT IDC_FIREWALL_LIST = 29440;
constexpr UINT IDC_IPV6_FIREWALL_LIST = 29443;

class FirewallTableSubPage : public TableSubPage {
 public:
  FirewallTableSubPage(uint32_t tableCode, UINT listId) : TableSubPage(tableCode, listId, 0) {}

  // Nothing when the entries are empty and were empty as read; false when
  // either has no "entries"; else the working copy, when it differs from
  // the session's value.
  bool StoreSettings() override;
  // The mini assistant of the table on the row (-1: a new one); true when
  // it ended with Finish and its entry was taken.
  bool EditEntry(int row);

  KVOwned table;
  uint8_t inserting = 0;

 protected:
  void OnAdd() override { EditEntry(-1); }
  // Only on a selected row.
  void OnEdit() override;
  // The working copy := a copy of the session's table; false when it has no
  // "entries" array.
  bool LoadTable();
  void InsertRow(int row, KVTypeRef entry);
  virtual CString RowText(KVTypeRef entry) const = 0;
  virtual void SetRowCheck(int, KVTypeRef) {}
};

class FirewallSubPage : public FirewallTableSubPage {
 public:
  FirewallSubPage();

  int32_t GetHelpTopicId() override { return kFirewallHelpTopic; }
  void PopulateControls(bool firstPopulation) override;

 protected:
  // The entry's "description", else the localized name of its "type".
  CString RowText(KVTypeRef entry) const override;
  void SetRowCheck(int row, KVTypeRef entry) override;
  // Checked: the mini assistant on the row, the box cleared again unless
  // it finishes. Cleared: "entryEnabled" false, written at once.
  void OnRowCheckChanged(int row, bool checked) override;
};

class IPv6FirewallSubPage : public FirewallTableSubPage {
 public:
  IPv6FirewallSubPage();

  int32_t GetHelpTopicId() override { return kIPv6FirewallHelpTopic; }
  void PopulateControls(bool firstPopulation) override;
  // The options the user changed, then the entries.
  bool StoreSettings() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;


 protected:
  CString RowText(KVTypeRef entry) const override;
};
