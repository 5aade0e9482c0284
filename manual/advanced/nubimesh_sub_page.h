// NubimeshSubPage: the Nubimesh tab of the Advanced section (code 80,
// stations with HrMM): the online-service accounts of the station's remote
// access, kept in dDsk under ".DeskoMembers" (other keys of dDsk stay).
// Stations with HrMU take several, edited in a list through
// EditNubimeshMemberDialog and written at once; the others one, in two
// fields, which edit the first member and keep the others. `rows` is the
// page's copy of the member list. dDsk is written only when the members
// differ from the station's. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "manual/advanced/table_sub_page.h"
#include "manual/pages/page_codes.h"

constexpr int32_t kNubimeshHelpTopic = 22914;
constexpr UINT IDC_MEMBER_LIST = 29442;

class NubimeshSubPage : public TableSubPage {
 public:
  NubimeshSubPage();

  int32_t GetHelpTopicId() override { return kNubimeshHelpTopic; }
  void PopulateControls(bool firstPopulation) override;
  // Single account: a name needs a password and a password a name (alert,
  // false).
  bool StoreSettings() override;

  bool multipleAccounts = false;

 protected:
  void OnAdd() override { EditMember(-1); }
  void OnEdit() override;

 private:
  void AddDescription();
  void AddSingleAccountFields();
  // The list's column headed by what its rows show.
  static void TitleNameColumn(CListCtrl *list);
  // The member dialog on a copy of the row's member (-1: a new one).
  void EditMember(int row);
  // The first member from the two fields, unless they show what they were
  // filled with; false after an alert.
  bool TakeSingleAccount();

  std::string filledName_, filledPassword_;
};
