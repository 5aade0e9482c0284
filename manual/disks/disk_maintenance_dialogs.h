// The dialogs that gather and confirm the user's choices before the disk
// list asks the station to erase or archive its internal disk. All are
// modal, on the layout dialog template (icon, OK, Cancel). GUI thread only.
#pragma once

#include <cstdint>

#include "app/layout/layout_manager_dialog.h"
#include "core/kv/kv_object.h"
#include "platform/ui/ui.h"

class BaseStationConfigWin;

constexpr UINT IDS_ERASE_DISK_TITLE = 124;
constexpr UINT IDS_ARCHIVE_DISK_TITLE = 126;
constexpr UINT IDC_ERASE_DISK_NAME = 28738;
constexpr UINT IDC_DISK_TASK_POPUP = 4097;

// The right edge of the dialog's icon, which its texts keep clear of.
int32_t DiskDialogIconRight(CWnd *dialog);
// OK titled with the general text of key and as wide as its title.
void TitleDiskDialogOK(LayoutManagerDialog *dialog, const char *key);

// The erase method and the name the erased disk will bear; the caller reads
// both after OK.
class DiskEraseDialog : public LayoutManagerDialog {
 public:
  explicit DiskEraseDialog(CWnd *parent = nullptr) : LayoutManagerDialog(parent) {}

  BOOL OnInitDialog() override;
  // The chosen method's description under the popup.
  void OnMethodChanged();

  // 0 quick, 1 zero out, 2 seven passes, 3 thirty-five passes; all but the
  // quick one are secure.
  static constexpr int kQuickErase = 0;
  int method = kQuickErase;
  CString volumeName;

 protected:
  void OnNameChanged();
  void OnOK() override;
  DECLARE_MESSAGE_MAP()
};

// What an erase or archive of record means for its users and the station;
// OK confirms. Without a record only the title shows.
class DiskTaskConfirmDialog : public LayoutManagerDialog {
 public:
  BOOL OnInitDialog() override;

 protected:
  struct Texts {
    UINT title;
    const char *strong;
    const char *usersBullet;
    const char *okKey;
    bool slowBullet;  // "Erasing the disk securely can take a long time."
  };
  DiskTaskConfirmDialog(BaseStationConfigWin *session, KVTypeRef record, const Texts &texts)
      : session_(session), record_(record), texts_(texts) {}

 private:
  BaseStationConfigWin *session_;
  KVTypeRef record_;
  Texts texts_;
};

// record: the disk or partition to erase (not owned), may be null. Only a
// secure erase (any method but the quick one) is told it takes long.
class DiskEraseConfirmDialog : public DiskTaskConfirmDialog {
 public:
  DiskEraseConfirmDialog(BaseStationConfigWin *session, KVTypeRef record, bool secureErase)
      : DiskTaskConfirmDialog(session, record,
                              {IDS_ERASE_DISK_TITLE, "EraseConfirmStrong", "EraseUsersConnectedBullet", "Erase",
                               secureErase}) {}
};

// record: the internal disk (not owned).
class DiskArchiveConfirmDialog : public DiskTaskConfirmDialog {
 public:
  DiskArchiveConfirmDialog(BaseStationConfigWin *session, KVTypeRef record)
      : DiskTaskConfirmDialog(session, record,
                              {IDS_ARCHIVE_DISK_TITLE, "ArchiveConfirmStrong", "UsersConnectedBullet", "Archive",
                               false}) {}
};
