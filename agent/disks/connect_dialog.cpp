#include "agent/disks/connect_dialog.h"

#include "agent/disks/disk_name.h"

ConnectDialog::ConnectDialog(ConnectContext *context, CWnd *parent)
    : CDialog(IDD_CONNECT_DISK, parent), context_(context) {}

BOOL ConnectDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CString name;
  if (DiskNameText(context_->disk, &name)) SetDlgItemText(IDC_CONNECT_DISK_MESSAGE, name);
  return TRUE;
}

void ConnectDialog::OnCancel() {
  MarkDiskCanceled(context_->disk);
  CDialog::OnCancel();
}
