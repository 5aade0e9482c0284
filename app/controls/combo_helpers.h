// Filling and querying a dialog's combo boxes by control id, finding items
// by their item data. A missing control gives the neutral result named
// below. GUI thread only.
#pragma once

#include <string>

#include "platform/ui/ui_string.h"
#include "platform/ui/ui_wnd.h"

int GetComboCount(CWnd *parent, UINT id);                 // 0 when missing
int GetComboSelection(CWnd *parent, UINT id);             // -1 when missing
int SetComboSelection(CWnd *parent, UINT id, int index);  // CB_SETCURSEL's result; -1 when missing
// Out unchanged when nothing is selected.
void GetComboSelectionText(CWnd *parent, UINT id, CString *out);
// 0 when nothing is selected.
DWORD_PTR GetComboSelectionData(CWnd *parent, UINT id);

// The first item carrying data; -1 when none.
int FindComboItemByData(CWnd *parent, UINT id, DWORD_PTR data);
// Selects / deletes the first item carrying data: the combo box's result,
// -1 when none carries it.
int SelectComboItemByData(CWnd *parent, UINT id, DWORD_PTR data);
int DeleteComboItemByData(CWnd *parent, UINT id, DWORD_PTR data);

void ResetCombo(CWnd *parent, UINT id);
int DeleteComboItem(CWnd *parent, UINT id, int index);  // the count left; -1 when missing
// Each gives the new item's index; CB_ERR (-1) when missing or refused.
int AddComboString(CWnd *parent, UINT id, const CString &text);
int AddComboResourceString(CWnd *parent, UINT id, UINT stringId);
// Appended when index is negative, else inserted at index; the new item
// gets data.
int AddComboItem(CWnd *parent, UINT id, const CString &text, DWORD_PTR data, int index);
int AddComboStringUTF8(CWnd *parent, UINT id, const std::string &text, int index);
