// The question about a disk that became available (template 142): shows
// the disk's name; Cancel keeps the disk quiet until the agent restarts. A
// stand-in for now: OK does nothing more than close. GUI thread.
#pragma once

#include "agent/disks/disk_records.h"
#include "platform/ui/ui.h"

constexpr UINT IDD_CONNECT_DISK = 142;
constexpr UINT IDC_CONNECT_DISK_MESSAGE = 1021;

class ConnectDialog : public CDialog {
 public:
  explicit ConnectDialog(ConnectContext *context, CWnd *parent = nullptr);

  BOOL OnInitDialog() override;
  void OnCancel() override;

 private:
  ConnectContext *context_;
};
