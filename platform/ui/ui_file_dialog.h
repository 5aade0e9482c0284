// CFileDialog: open and save dialogs on Qt's own (non-native) file dialog,
// so tests can drive them. Filters come in the "Text|*.txt;*.log|All|*.*||"
// form; the default extension is added to a name typed without one.
//
// As on the platform, the CFileDialog object is a child window of the
// visible dialog: GetParent() gives that dialog, which holds the file-type
// combo box's place as the window 1136, so that OnInitDialog can add its
// own controls below it and grow the dialog. OnFileNameOK (FALSE accepts)
// is asked when the user accepts a name.
//
// The keyboard starts in the name field, the proposed name selected. Enter
// and Escape act through Qt's dialog as its Save or Open and Cancel buttons
// do, so the path is the one it shows; only Qt's own lists and buttons take
// Enter themselves (a folder opens, a button is pressed).
#pragma once

#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_string.h"

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;
constexpr UINT kFileTypeComboId = 1136;

struct OPENFILENAMEW {
  DWORD lStructSize;
  DWORD Flags;
  LPCWSTR lpstrDefExt;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
};

class CFileDialog : public CDialog {
 public:
  CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension = nullptr, LPCWSTR fileName = nullptr,
              DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr,
              CWnd *parent = nullptr, DWORD size = 0);

  OPENFILENAMEW m_ofn{};

  INT_PTR DoModal() override;
  CString GetPathName() const;
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  // FALSE accepts the chosen name.
  virtual BOOL OnFileNameOK();

 private:
  friend class FileDialogHost;
  BOOL open_;
  CString defaultExtension_;
  CString fileName_;
  CString filter_;
  CString path_;
};

namespace ui {
// "Text|*.txt;*.log|All|*.*||" as Qt's name filters ("Text (*.txt *.log)").
std::vector<std::u16string> QtNameFilters(std::u16string_view filter);
}  // namespace ui

namespace ui::test {
// Inside a modal handler: the file dialog of the shown dialog, null when it
// is no file dialog.
CFileDialog *FileDialogOf(CDialog *shown);
// Types name into the shown file dialog and accepts it, as the user does.
void AcceptFileName(CDialog *shown, std::u16string_view name);
// The name the shown file dialog's name field holds.
std::u16string ShownFileName(CDialog *shown);
// The shown file dialog goes to folder, as when the user picks it there; the
// name field keeps its name, selected, and the keyboard.
void ShowFolder(CDialog *shown, std::u16string_view folder);
void CancelFileDialog(CDialog *shown);
}  // namespace ui::test
