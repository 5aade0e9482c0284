/*
 * Wraps the combo box messages for a control named by its parent and id. Messages go out only
 * through Send, which looks the control up each time and returns the caller's substitute value
 * when there is none. The functions that work by item data first scan for an index and then use
 * the index functions, while the adding functions meet in AddOrInsert.
 */
#include "app/controls/combo_helpers.h"

#include "app/strings/string_converters.h"

namespace {

LRESULT Send(CWnd *parent, UINT id, UINT message, WPARAM wParam, LPARAM lParam, LRESULT missing) {
  CWnd *combo = parent->GetDlgItem(id);
  return combo ? combo->SendMessage(message, wParam, lParam) : missing;
}

LPARAM TextParam(const CString &text) { return reinterpret_cast<LPARAM>(text.GetString()); }

int AddOrInsert(CWnd *parent, UINT id, const CString &text, int index) {
  // CB_ADDSTRING lets a sorted combo box choose the position; CB_INSERTSTRING puts the item at the
  // given index without sorting.
  if (index < 0) return static_cast<int>(Send(parent, id, CB_ADDSTRING, 0, TextParam(text), CB_ERR));
  return static_cast<int>(Send(parent, id, CB_INSERTSTRING, static_cast<WPARAM>(index), TextParam(text), CB_ERR));
}

}  // namespace

int GetComboCount(CWnd *parent, UINT id) { return static_cast<int>(Send(parent, id, CB_GETCOUNT, 0, 0, 0)); }

int GetComboSelection(CWnd *parent, UINT id) {
  return static_cast<int>(Send(parent, id, CB_GETCURSEL, 0, 0, CB_ERR));
}

int SetComboSelection(CWnd *parent, UINT id, int index) {
  return static_cast<int>(Send(parent, id, CB_SETCURSEL, static_cast<WPARAM>(index), 0, CB_ERR));
}

void GetComboSelectionText(CWnd *parent, UINT id, CString *out) {
  const int index = GetComboSelection(parent, id);
  if (index < 0) return;
  // This length leaves out the terminating null, which CB_GETLBTEXT writes as well.
  const int length = static_cast<int>(Send(parent, id, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0, CB_ERR));
  if (length < 0) return;
  CString text;
  Send(parent, id, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.GetBuffer(length)), 0);
  text.ReleaseBuffer(length);
  *out = text;
}

DWORD_PTR GetComboSelectionData(CWnd *parent, UINT id) {
  const int index = GetComboSelection(parent, id);
  // An item whose data is 0 gives the same result as no selection.
  if (index < 0) return 0;
  return static_cast<DWORD_PTR>(Send(parent, id, CB_GETITEMDATA, static_cast<WPARAM>(index), 0, 0));
}

int FindComboItemByData(CWnd *parent, UINT id, DWORD_PTR data) {
  // A missing control counts 0 items, so the loop does not run and its substitute 0 cannot be
  // taken for a match.
  const int count = GetComboCount(parent, id);
  for (int i = 0; i < count; ++i) {
    if (static_cast<DWORD_PTR>(Send(parent, id, CB_GETITEMDATA, static_cast<WPARAM>(i), 0, 0)) == data) return i;
  }
  return -1;
}

int SelectComboItemByData(CWnd *parent, UINT id, DWORD_PTR data) {
  const int index = FindComboItemByData(parent, id, data);
  // The index is tested first because CB_SETCURSEL with -1 would clear the present selection.
  return index < 0 ? -1 : SetComboSelection(parent, id, index);
}

int DeleteComboItemByData(CWnd *parent, UINT id, DWORD_PTR data) {
  const int index = FindComboItemByData(parent, id, data);
  return index < 0 ? -1 : DeleteComboItem(parent, id, index);
}

void ResetCombo(CWnd *parent, UINT id) { Send(parent, id, CB_RESETCONTENT, 0, 0, 0); }

int DeleteComboItem(CWnd *parent, UINT id, int index) {
  return static_cast<int>(Send(parent, id, CB_DELETESTRING, static_cast<WPARAM>(index), 0, CB_ERR));
}

int AddComboString(CWnd *parent, UINT id, const CString &text) { return AddOrInsert(parent, id, text, -1); }

int AddComboResourceString(CWnd *parent, UINT id, UINT stringId) {
  CString text;
  text.LoadString(stringId);
  return AddComboString(parent, id, text);
}

int AddComboItem(CWnd *parent, UINT id, const CString &text, DWORD_PTR data, int index) {
  const int added = AddOrInsert(parent, id, text, index);
  // The data goes to the index the combo box returned, since a sorted box may not have put the
  // item last. After a refused add there is no item to set it on.
  if (added >= 0) Send(parent, id, CB_SETITEMDATA, static_cast<WPARAM>(added), static_cast<LPARAM>(data), 0);
  return added;
}

int AddComboStringUTF8(CWnd *parent, UINT id, const std::string &text, int index) {
  CString wide;
  // Text that does not convert is reported as a refused add, and the combo box is not touched.
  if (StdStringToCString(text, &wide) != 0) return CB_ERR;
  return AddOrInsert(parent, id, wide, index);
}
