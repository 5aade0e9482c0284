// Lists a refill takes back (layout_refill.h): the windows they had, filled
// as new lists are, their page told only what new lists tell it.
#include <memory>
#include <string>
#include <vector>

#include "app/layout/layout_refill.h"
#include "core/base/four_char_code.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/app/layout/layout_fixture.h"
#include "tests/support/list_details.h"

namespace {

using four_char_codes::C;

constexpr int32_t kAccountsId = 30001;
constexpr UINT kFixedTableId = 30002;
constexpr int kUsedRows = 30;

// A page that hears the notifications of its lists, painting's aside.
class ListPage : public CWnd {
 public:
  std::vector<UINT> notices;

 protected:
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) override {
    const UINT code = reinterpret_cast<NMHDR *>(lParam)->code;
    if (code != NM_CUSTOMDRAW) notices.push_back(code);
    return CWnd::OnNotify(wParam, lParam, result);
  }
};

class LayoutListRefillTest : public LayoutTest {
 protected:
  void MakeListPage() {
    auto page = std::make_unique<ListPage>();
    ASSERT_TRUE(page->CreateEx(0, nullptr, u"page", WS_OVERLAPPED, CRect(0, 0, 500, 700), nullptr, 0));
    page->ShowWindow(SW_SHOW);
    listPage_ = page.get();
    page_ = std::move(page);
    manager_ = std::make_unique<WDLayoutManager>();
    manager_->Attach(page_.get(), 120, 20);
  }
  // A page's fill: a labelled list of its own, a table with check boxes
  // whose page fixes it another id, a plain table, each with rows, and a
  // button after them.
  std::vector<CListCtrl *> Fill() {
    std::vector<CListCtrl *> lists{manager_->AddListControl("accounts", u"Accounts", kAccountsId),
                                   manager_->AddPropertyTable(C("fire"), 0)};
    if (lists[1]) manager_->SetFixedId(lists[1], kFixedTableId);
    lists.push_back(manager_->AddPropertyTable(C("pmTa"), 0));
    for (CListCtrl *list : lists) {
      if (!list) continue;
      for (int row = 0; row < 3; ++row) {
        const std::u16string text = u"row" + std::u16string(1, static_cast<char16_t>(u'0' + row));
        list->InsertItem(LVIF_TEXT | LVIF_PARAM, row, text.c_str(), 0, 0, 0, 40 + row);
        list->SetItemText(row, 1, u"second");
      }
    }
    manager_->AddPushButton("after", u"After", nullptr, -1);
    return lists;
  }
  // What the lists show, one after another.
  static std::string Shown(const std::vector<CListCtrl *> &lists) {
    std::string shown;
    for (CListCtrl *list : lists)
      shown += list ? ui::test::Dump(list) + ListDetails(list) + "\n" : "(none)\n";
    return shown;
  }

  ListPage *listPage_ = nullptr;
};

// Lists used (rows added, selected, checked and scrolled to, a column and
// extended styles added) and filled again in a refill keep their windows,
// as the controls after them do, and show what new lists show; their page
// hears nothing more than from new lists.
TEST_F(LayoutListRefillTest, ListsTakenBackShowWhatNewListsShowAndTellTheirPageNothingMore) {
  MakeListPage();
  const std::vector<CListCtrl *> used = Fill();
  for (CListCtrl *list : used) {
    ASSERT_NE(list, nullptr);
    for (int row = 3; row < kUsedRows; ++row) list->InsertItem(row, u"more");
    list->InsertColumn(2, u"Extra", LVCFMT_RIGHT, 30);
    list->SetExtendedStyle(list->GetExtendedStyle() | LVS_EX_INFOTIP | LVS_EX_CHECKBOXES);
    list->SetItemState(4, LVIS_SELECTED, LVIS_SELECTED);
    list->SetCheck(5);
    ASSERT_TRUE(list->EnsureVisible(kUsedRows - 1, FALSE));
    ASSERT_GT(list->GetTopIndex(), 0);
    ui::test::ClickListItem(list, list->GetTopIndex(), 0, true);
  }
  ui::test::Pump();
  CWnd *after = manager_->FindControl("after");
  listPage_->notices.clear();
  std::vector<CListCtrl *> refilled;
  {
    ScopedLayoutRefill refill;
    manager_->Reset();
    refilled = Fill();
  }
  ui::test::Pump();
  ASSERT_EQ(refilled.size(), used.size());
  for (size_t i = 0; i < used.size(); ++i) EXPECT_EQ(refilled[i], used[i]) << "list " << i << " taken back";
  EXPECT_EQ(manager_->FindControl("after"), after) << "and the button after them";
  const std::string shown = Shown(refilled);
  const std::vector<UINT> heard = listPage_->notices;

  manager_->Reset();
  listPage_->notices.clear();
  const std::vector<CListCtrl *> made = Fill();
  ui::test::Pump();
  EXPECT_EQ(shown, Shown(made));
  EXPECT_EQ(heard, listPage_->notices);
  EXPECT_EQ(made[1]->GetDlgCtrlID(), kFixedTableId);
}

}  // namespace
