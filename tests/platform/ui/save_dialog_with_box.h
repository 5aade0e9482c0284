// A save dialog with a caller's check box and text under the file-type box,
// the dialog grown to hold them, as the configuration file's dialog has.
#pragma once

#include <algorithm>

#include "platform/ui/ui.h"

// Once the file dialog is up, it adds a check box and a line of text to the dialog's parent
// window, placing both from the file-type combo's rectangle. When a name is accepted, the box's
// state goes into encrypt, where the caller can read it.
constexpr UINT kSaveDialogBoxId = 29488;
constexpr UINT kSaveDialogTextId = 29489;

class SaveDialogWithBox : public CFileDialog {
 public:
  SaveDialogWithBox(LPCWSTR name, LPCWSTR filter, LPCWSTR extension = u"baseconfig")
      : CFileDialog(FALSE, extension, name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLESIZING, filter) {}
  // Keeps this 1 when the combo is not found, since no box is made then.
  int encrypt = 1;
  CRect comboPlace;
  CButton box;
  CStatic text;

  BOOL OnInitDialog() override {
    CFileDialog::OnInitDialog();
    CWnd *parent = GetParent();
    CWnd *combo = parent->GetDlgItem(kFileTypeComboId);
    if (!combo) return TRUE;
    combo->GetWindowRect(&comboPlace);
    parent->ScreenToClient(&comboPlace);
    CRect boxRect = comboPlace;
    // A combo from y 200 to 224 puts the box at 232 to 256 and the text at 256 to 286, so the
    // height asked for below is at least 306.
    boxRect.OffsetRect(0, comboPlace.Height() + 8);
    box.Create(u"Encrypt passwords for more security",
               WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX | BS_MULTILINE, boxRect, parent,
               kSaveDialogBoxId);
    box.SetCheck(BST_CHECKED);
    CRect textRect(boxRect.left, boxRect.bottom, boxRect.right, boxRect.bottom + 30);
    text.Create(u"You'll need to provide the password.", WS_CHILD | WS_VISIBLE, textRect, parent,
                kSaveDialogTextId);
    CRect frame;
    parent->GetClientRect(&frame);
    parent->SetWindowPos(nullptr, 0, 0, frame.Width(), std::max<LONG>(frame.Height(), textRect.bottom + 20),
                         SWP_NOMOVE | SWP_NOZORDER);
    return TRUE;
  }
  BOOL OnFileNameOK() override {
    // FALSE below lets the dialog accept the name.
    if (box.m_hWnd) encrypt = box.GetCheck();
    return FALSE;
  }
};
