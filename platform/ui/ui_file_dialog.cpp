/*
 * Runs a file dialog as two nested windows: DoModal puts a FileDialogHost on the stack, and its
 * OnInitDialog embeds Qt's file dialog and then creates the CFileDialog as a child window. Enter,
 * Escape and the test helpers all end in accept or reject of the Qt dialog. Its finished signal is
 * the one place where the chosen path is stored, OnFileNameOK is asked and the modal loop is
 * ended. The host reads the caller's settings from the CFileDialog during OnInitDialog, so they
 * must be set before DoModal.
 */
#include "platform/ui/ui_file_dialog.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLayout>
#include <QLineEdit>

#include "platform/ui/ui_dialog_units.h"
#include "platform/ui/ui_gdi.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/ui_lifetime.h"

namespace {

constexpr int kWidthPixels = 600;
constexpr int kHeightPixels = 380;

// Finds the field by the object name Qt gives it in its own dialog; null before the view exists.
QLineEdit *NameField(QFileDialog *view) {
  return view ? view->findChild<QLineEdit *>("fileNameEdit") : nullptr;
}

// Qt's own controls that act on Enter themselves: its lists (a folder
// opens, a file is taken) and its buttons.
bool ActsOnEnter(QFileDialog *view, QWidget *focus) {
  return view && focus && view->isAncestorOf(focus) &&
         (qobject_cast<QAbstractItemView *>(focus) || qobject_cast<QAbstractButton *>(focus));
}

}  // namespace

// The visible dialog: Qt's file dialog inside, the CFileDialog as a child.
class FileDialogHost : public CDialog {
 public:
  explicit FileDialogHost(CFileDialog *file) : file_(file) {}
  CFileDialog *file_;
  QFileDialog *view_ = nullptr;

  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    QWidget *host = ui::WidgetOf(m_hWnd);
    view_ = new QFileDialog(host, Qt::Widget);
    // A native dialog would have no Qt child widgets, and the lookups of the name field and the
    // combo box depend on them.
    view_->setOption(QFileDialog::DontUseNativeDialog, true);
    // A QDialog is normally a window of its own; as a plain widget it stays inside the host.
    view_->setWindowFlags(Qt::Widget);
    view_->setAcceptMode(file_->open_ ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    DWORD flags = file_->m_ofn.Flags;
    // Saving takes a name that need not exist yet, so the multi-select flag counts only when
    // opening.
    view_->setFileMode(!file_->open_                    ? QFileDialog::AnyFile
                       : (flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                                                        : QFileDialog::ExistingFile);
    // The two flags have opposite senses: Qt asks unless told not to, the caller's flag requests
    // the question.
    view_->setOption(QFileDialog::DontConfirmOverwrite, !(flags & OFN_OVERWRITEPROMPT));
    QStringList filters;
    for (const std::u16string &filter : ui::QtNameFilters(file_->filter_.Str()))
      filters << ui::ToQString(filter);
    if (!filters.isEmpty()) view_->setNameFilters(filters);
    if (!file_->defaultExtension_.IsEmpty())
      view_->setDefaultSuffix(ui::ToQString(file_->defaultExtension_.Str()));
    if (file_->m_ofn.lpstrInitialDir) view_->setDirectory(ui::ToQString(file_->m_ofn.lpstrInitialDir));
    // Comes after the initial folder: a proposed name with a full path moves the dialog to its own
    // folder.
    if (!file_->fileName_.IsEmpty()) view_->selectFile(ui::ToQString(file_->fileName_.Str()));
    CRect client;
    GetClientRect(&client);
    view_->setGeometry(0, 0, client.Width(), client.Height());
    view_->show();
    // The layout is computed now rather than at the next event, because MakeComboPlace reads the
    // combo box's position below.
    if (view_->layout()) view_->layout()->activate();
    HWND hwnd = m_hWnd;
    QObject::connect(view_, &QFileDialog::finished, view_, [this, hwnd](int accepted) {
      // The signal can arrive when the host window is already gone; the handle is captured by
      // value so that this can be checked.
      if (!::IsWindow(hwnd)) return;
      if (!accepted) {
        EndDialog(IDCANCEL);
        return;
      }
      // value(0) yields an empty string for an empty selection instead of reading out of range.
      // The path is stored before OnFileNameOK so that an override can call GetPathName.
      file_->path_ = ui::FromQString(view_->selectedFiles().value(0)).c_str();
      if (file_->OnFileNameOK()) {
        // Qt has already hidden the dialog by the time it emits finished, so a refused one must be
        // shown again.
        view_->show();  // refused: the dialog stays
        return;
      }
      EndDialog(IDOK);
    });
    // Must precede WM_INITDIALOG, whose handler may look up the window 1136 to place its own
    // controls.
    MakeComboPlace();
    RECT none{0, 0, 0, 0};
    if (!ui::CreateLayerWindow(file_, 0, u"#32770", nullptr, WS_CHILD | WS_VISIBLE, none, m_hWnd, 0,
                               nullptr)) {
      EndDialog(IDCANCEL);
      return TRUE;
    }
    // The font is set before WM_INITDIALOG, so controls added by the handler can already take it
    // over.
    file_->SendMessage(WM_SETFONT,
                       reinterpret_cast<WPARAM>(GetFont() ? static_cast<HFONT>(*GetFont()) : nullptr));
    file_->SendMessage(WM_INITDIALOG);
    // The keyboard starts in the name field, the proposed name selected, so
    // that a typed name or path replaces it.
    if (QLineEdit *field = NameField(view_)) {
      field->setFocus(Qt::OtherFocusReason);
      field->selectAll();
      // FALSE tells the dialog code that the focus is already set.
      return FALSE;
    }
    return TRUE;
  }

  BOOL PreTranslateMessage(MSG *msg) override {
    // Leaves the key to the focused Qt list or button; the base class would turn Enter into OnOK.
    if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN && ActsOnEnter(view_, QApplication::focusWidget()))
      return FALSE;
    return CDialog::PreTranslateMessage(msg);
  }
  // OK and Cancel of the host (Enter in the name field or a caller's
  // control, Escape, the frame's close button) go through Qt's dialog, as
  // its Save or Open button does: it takes the name the field shows, opens
  // a typed folder, asks before it overwrites; the path is set once it
  // accepts.
  void OnOK() override {
    if (!view_) return CDialog::OnOK();
    // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the file
    // dialog's own checks still run.
    static_cast<QDialog *>(view_)->accept();
  }
  void OnCancel() override {
    if (!view_) return CDialog::OnCancel();
    view_->reject();
  }

 private:
  // The window 1136 takes the place of Qt's file-type combo box.
  void MakeComboPlace() {
    auto *combo = view_->findChild<QComboBox *>("fileTypeCombo");
    // The combo box sits inside the Qt dialog, so its corner is mapped to host coordinates.
    // Without a combo box the area is empty, but the window is still made.
    QRect area = combo ? QRect(combo->mapTo(ui::WidgetOf(m_hWnd), QPoint(0, 0)), combo->size()) : QRect();
    auto *place = new CWnd;
    // Created without WS_VISIBLE: it only marks the place, and Qt's combo box stays visible and
    // usable.
    if (!ui::CreateLayerWindow(place, 0, nullptr, nullptr, WS_CHILD, ui::FromQRect(area), m_hWnd,
                               kFileTypeComboId, nullptr)) {
      delete place;
      return;
    }
    ui::MarkLayerOwned(place->m_hWnd);
  }
};

namespace ui {

// Splits at each bar, then pairs names with patterns. "Text|*.txt;*.log|All|*.*||" gives five
// parts, the last empty, and so "Text (*.txt *.log)" and "All (*.*)". A name without a pattern is
// dropped.
std::vector<std::u16string> QtNameFilters(std::u16string_view filter) {
  std::vector<std::u16string> parts;
  size_t start = 0;
  while (start < filter.size()) {
    size_t end = filter.find(u'|', start);
    if (end == std::u16string_view::npos) end = filter.size();
    parts.emplace_back(filter.substr(start, end - start));
    start = end + 1;
  }
  std::vector<std::u16string> filters;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    if (parts[i].empty()) break;  // "||" ends the list
    std::u16string patterns = parts[i + 1];
    std::replace(patterns.begin(), patterns.end(), u';', u' ');
    std::u16string name = parts[i];
    // A name that already ends in a parenthesis, such as "Text (*.txt)", is taken to show its
    // patterns and stays as it is.
    if (name.empty() || name.back() != u')') name += u" (" + patterns + u")";
    filters.push_back(name);
  }
  return filters;
}

}  // namespace ui

CFileDialog::CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension, LPCWSTR fileName, DWORD flags,
                         LPCWSTR filter, CWnd *parent, DWORD size)
    : open_(openFileDialog), defaultExtension_(defaultExtension), fileName_(fileName), filter_(filter) {
  m_pParentWnd = parent;
  m_ofn.lStructSize = size;
  m_ofn.Flags = flags;
  // Points into defaultExtension_, so it is valid only while that string is unchanged.
  m_ofn.lpstrDefExt = defaultExtension_.IsEmpty() ? nullptr : defaultExtension_.GetString();
}

INT_PTR CFileDialog::DoModal() {
  res::DialogTemplate t;
  t.caption = m_ofn.lpstrTitle ? m_ofn.lpstrTitle : open_ ? u"Open" : u"Save As";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;
  // Templates are measured in dialog units: 4 to the base unit across, 8 to the base unit down.
  t.cx = MulDiv(kWidthPixels, 4, ui::kDialogBaseUnitX);
  t.cy = MulDiv(kHeightPixels, 8, ui::kDialogBaseUnitY);
  // The object can be run again; the path of an earlier run must not remain.
  path_.Empty();
  FileDialogHost host(this);
  host.InitModalIndirect(&t, m_pParentWnd);
  INT_PTR result = host.DoModal();
  // Anything but IDOK, a failure to open included, is reported as a cancel.
  return result == IDOK ? IDOK : IDCANCEL;
}

BOOL CFileDialog::OnFileNameOK() {
  return FALSE;
}

CString CFileDialog::GetPathName() const {
  return path_;
}

CString CFileDialog::GetFileName() const {
  const std::u16string &path = path_.Str();
  size_t slash = path.find_last_of(u'/');
  return CString(slash == std::u16string::npos ? path.c_str() : path.c_str() + slash + 1);
}

// The part after the last dot: "a.tar.gz" gives "gz" here and "a.tar" from GetFileTitle. Without a
// dot the extension is empty and the title is the whole name.
CString CFileDialog::GetFileExt() const {
  std::u16string name = GetFileName().Str();
  size_t dot = name.find_last_of(u'.');
  return CString(dot == std::u16string::npos ? u"" : name.c_str() + dot + 1);
}

CString CFileDialog::GetFileTitle() const {
  std::u16string name = GetFileName().Str();
  size_t dot = name.find_last_of(u'.');
  return CString(name.substr(0, dot).c_str());
}

namespace ui::test {

CFileDialog *FileDialogOf(CDialog *shown) {
  auto *host = dynamic_cast<FileDialogHost *>(shown);
  return host ? host->file_ : nullptr;
}

void AcceptFileName(CDialog *shown, std::u16string_view name) {
  auto *host = dynamic_cast<FileDialogHost *>(shown);
  if (!host || !host->view_) return;
  host->view_->selectFile(ToQString(name));
  static_cast<QDialog *>(host->view_)->accept();
}

std::u16string ShownFileName(CDialog *shown) {
  auto *host = dynamic_cast<FileDialogHost *>(shown);
  QLineEdit *field = host ? NameField(host->view_) : nullptr;
  return field ? FromQString(field->text()) : std::u16string();
}

void ShowFolder(CDialog *shown, std::u16string_view folder) {
  auto *host = dynamic_cast<FileDialogHost *>(shown);
  QLineEdit *field = host ? NameField(host->view_) : nullptr;
  if (!field) return;
  // Read before the folder changes, so the field can be restored whatever that change does to it.
  const QString name = field->text();
  host->view_->setDirectory(ToQString(folder));
  field->setText(name);
  field->setFocus(Qt::OtherFocusReason);
  field->selectAll();
}

void CancelFileDialog(CDialog *shown) {
  auto *host = dynamic_cast<FileDialogHost *>(shown);
  if (host && host->view_) host->view_->reject();
}

}  // namespace ui::test
