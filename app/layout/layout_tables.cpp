// Date-time pickers, list controls and the lists of table properties.
#include <algorithm>
#include <array>
#include <vector>

#include "app/layout/layout_compound_ids.h"
#include "app/layout/layout_manager.h"
#include "app/layout/layout_names.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "station/session/base_station_config_win.h"
#include "platform/res/res_table_ids.h"

using four_char_codes::C;

namespace {

// Added to cursorY_ after a picker, whatever height the caller's rect has.
constexpr int32_t kDateTimeAdvance = 28;
constexpr int32_t kListHeight = 140;
constexpr int32_t kShortListHeight = 112;
constexpr int32_t kListLabelOffset = 4;
constexpr int32_t kListRightInset = 30;
// A labelled list starts this far right of its label's measured width. A label 60 wide puts the
// cursor column at 135 and sets labelWidth_ to 85.
constexpr int32_t kLabelledListLeft = 75;
constexpr int32_t kLabelledListLabelWidth = 25;
constexpr int32_t kStatusListWidth = 350;
// The status list's width plus kStatusListLeft on both sides. Centring this frame in a client 500
// wide gives (500 - 370) / 2 + 10 = 75, so the list spans 75 to 425.
constexpr int32_t kStatusListFrame = 370;
constexpr int32_t kStatusListLeft = 10;
constexpr int32_t kColumnTextPadding = 20;

struct TableColumns {
  uint32_t code;
  // Columns appear in this order. A title whose string fails to load is skipped just as 0 is.
  std::array<UINT, 2> titles;  // string resources; 0 for none
};

// A code that is neither here nor a status table ends up with a list without columns.
constexpr std::array<TableColumns, 9> kTableColumns{{
    {C("wdLs"), {189, 129}},
    {C("acTa"), {387, 129}},
    {C("tACL"), {387, 129}},
    {C("pmTa"), {129, 0}},
    {C("fire"), {129, 0}},
    {C("6fwl"), {129, 0}},
    {C("DRes"), {341, 129}},
    {C("usrd"), {526, 527}},
    {C("dDsk"), {129, 0}},
}};

// These tables share one layout: centred, single selection, and no label or buttons.
bool IsStatusTable(uint32_t code) {
  return code == C("bsSS") || code == C("syIg") || code == C("sySt");
}

struct Column {
  CString title;
  // A value of 0 or more is taken as it stands; -1 takes an equal share, or the remainder when the
  // column is last.
  int32_t width;  // -1: shared
};

}  // namespace

// A second call with the same name returns the registered picker and leaves the cursor where it
// is.
CDateTimeCtrl *WDLayoutManager::AddDateTimePicker(const std::string &name, DWORD style, const RECT &rect,
                                                  int32_t id) {
  if (auto *existing = dynamic_cast<CDateTimeCtrl *>(FindControl(name))) return existing;
  if (parent_ == nullptr) return nullptr;
  auto *picker = new CDateTimeCtrl;
  // WS_VISIBLE is stripped, so the picker starts hidden whatever style the caller asks for.
  if (!picker->Create(style & ~WS_VISIBLE, rect, parent_, ResolveId(id))) {
    delete picker;
    return nullptr;
  }
  if (CFont *font = ParentFont()) picker->SetFont(font, FALSE);
  RegisterControl(picker, kControlDateTime, name);
  cursorY_ += kDateTimeAdvance;
  return picker;
}

// columnX_ serves as a temporary left edge when there is a label, so both ways out after the list
// is attempted must restore it.
CListCtrl *WDLayoutManager::AddListControl(const std::string &name, const CString &label, int32_t id) {
  if (auto *existing = dynamic_cast<CListCtrl *>(FindControl(name))) return existing;
  if (parent_ == nullptr) return nullptr;
  int32_t savedX = columnX_;
  CString shownLabel = label;
  if (!label.IsEmpty()) {
    // Measured with the colon because AddSettingLabel appends one to the text it shows.
    AppendLabelColon(&shownLabel);
    int32_t textWidth = MeasureTextWidth(parent_, shownLabel, 0);
    SetCursorX(textWidth + kLabelledListLeft);
    labelWidth_ = textWidth + kLabelledListLabelWidth;
  }
  // Stops the list 30 short of the parent's right edge. With a parent 400 wide and a column at
  // 135, at most 235 remains.
  int32_t width = std::min(columnWidth_, parentWidth_ - columnX_ - kListRightInset);
  CRect place(columnX_, cursorY_, columnX_ + width, cursorY_ + kListHeight);
  DWORD style = WS_CHILD | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS;
  CListCtrl *list = SpareOrNewList(name, style, place, id);
  if (list == nullptr) {
    SetCursorX(savedX);
    return nullptr;
  }
  list->SetExtendedStyle(LVS_EX_FULLROWSELECT);
  Adopt(list);
  RegisterControl(list, kControlList, name);
  // The label is placed from columnX_ and cursorY_, so it has to be added before the column is
  // restored and the cursor moves below the list.
  if (!label.IsEmpty()) AddSettingLabelAt(name + kLabelSuffix, label, kListLabelOffset, -1, 0);
  SetCursorX(savedX);
  cursorY_ += kListHeight;
  return list;
}

CListCtrl *WDLayoutManager::AddPropertyTable(uint32_t code, int32_t hoverStyle) {
  std::string name = NameForCode(code);
  if (auto *existing = dynamic_cast<CListCtrl *>(FindControl(name))) return existing;
  if (parent_ == nullptr) return nullptr;
  bool status = IsStatusTable(code);
  // SetupTableColumns tests the same condition for its leading column, so the check boxes and that
  // column must appear together. Change both or neither.
  bool statusChecks =
      (code == C("bsSS") || code == C("sySt")) && session_ && session_->SupportsSystemStatus();
  DWORD style = WS_CHILD | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SHOWSELALWAYS;
  CRect place(columnX_, cursorY_, columnX_ + columnWidth_, cursorY_ + kListHeight);
  if (code == C("DRes")) place.bottom = cursorY_ + kShortListHeight;
  if (status) {
    CRect client;
    parent_->GetClientRect(&client);
    int32_t left = (client.Width() - kStatusListFrame) / 2 + kStatusListLeft;
    place = CRect(left, cursorY_, left + kStatusListWidth, cursorY_ + kShortListHeight);
    style |= LVS_SINGLESEL;
  }
  CListCtrl *list = SpareOrNewList(name, style, place, static_cast<int32_t>(code));
  if (list == nullptr) return nullptr;
  list->SetExtendedStyle(LVS_EX_FULLROWSELECT | (code == C("fire") || statusChecks ? LVS_EX_CHECKBOXES : 0));
  Adopt(list);
  RegisterControl(list, kControlList, name);
  // Column widths come from the list's client area, so this needs the list at its final size.
  SetupTableColumns(code, list);
  if (status) {
    cursorY_ += kShortListHeight;
    return list;
  }
  // Placed before cursorY_ advances, so that the label lines up with the top of the list and not
  // its bottom.
  AddPropertyLabel(code, kListLabelOffset, hoverStyle, false, CString());
  cursorY_ += place.Height();
  UINT add = 0, remove = 0, edit = 0;
  GetTableButtonIds(code, &add, &remove, &edit);
  AddTableButtons(name, add, remove, edit);
  return list;
}

// Collects the titles first and divides the width afterwards, because an equal share depends on
// how many titles were found.
void WDLayoutManager::SetupTableColumns(uint32_t code, CListCtrl *list) {
  if (list == nullptr) return;
  std::vector<Column> columns;
  if (IsStatusTable(code)) {
    if (code != C("syIg") && session_ && session_->SupportsSystemStatus()) {
      CString ignore;
      GetLocalizedString(kGeneralTextsTable, "SystemStatusIgnore", &ignore);
      columns.push_back({ignore, MeasureTextWidth(list, ignore, 0) + kColumnTextPadding});
    }
    CString item;
    GetLocalizedString(kGeneralTextsTable, "SystemStatusItem", &item);
    columns.push_back({item, -1});
  } else {
    for (const TableColumns &table : kTableColumns) {
      if (table.code != code) continue;
      for (UINT title : table.titles) {
        CString text;
        if (title != 0 && text.LoadString(title)) columns.push_back({text, -1});
      }
    }
  }
  if (columns.empty()) return;
  CRect client;
  list->GetClientRect(&client);
  int32_t listWidth = client.Width();
  int32_t shared = listWidth / static_cast<int32_t>(columns.size());
  int32_t used = 0;
  for (size_t i = 0; i < columns.size(); ++i) {
    bool last = i + 1 == columns.size();
    // The last shared column takes what is left, so rounding leaves no gap: 351 over two columns
    // gives 175 and 176. After a fixed column of 65, a single shared one gets 286.
    int32_t width = columns[i].width >= 0 ? columns[i].width : (last ? listWidth - used : shared);
    list->InsertColumn(static_cast<int>(i), columns[i].title, LVCFMT_LEFT, width);
    used += width;
  }
}

// Builds only the guest network fields and the status tables. Other codes give null, even those
// that AddPropertyTable could build.
CWnd *WDLayoutManager::AddCompoundProperty(uint32_t code, bool, int32_t) {
  if (code == C("bsGD"))
    return AddIPv4NetworkFields(code, true, kGuestNetworkPopupId, kGuestThirdOctetId, 0);
  return IsStatusTable(code) ? AddPropertyTable(code, 0) : nullptr;
}
