// EditUSBDeviceDialog: one USB device of a station with full USB sharing,
// its shared name and its access mode: no restrictions, the station's
// password, a device password, or user accounts. The device record is the
// caller's copy (not owned), changed in place; IDOK means it holds the
// edits. An account created here is written to the session's usrd at once,
// whatever the dialog ends with. GUI thread only.
#pragma once

#include <cstdint>

#include "app/layout/layout_manager_dialog.h"
#include "core/kv/kv_object.h"
#include "platform/ui/ui.h"

class BaseStationConfigWin;
struct PropertyDescriptor;

constexpr UINT IDC_USB_DEVICE_NAME = 29448;
constexpr UINT IDC_USB_DEVICE_EXCLUSIVE = 9999999;
constexpr UINT IDC_USB_DEVICE_ACCESS = 9999998;
constexpr UINT IDC_USB_DEVICE_PASSWORD = 2169;
constexpr UINT IDC_USB_DEVICE_PASSWORD_VERIFY = 2170;
constexpr UINT IDC_USB_ACCOUNT_LIST = 29441;
constexpr UINT IDC_ADD_NEW_ACCOUNT = 2163;
constexpr UINT IDC_NEW_ACCOUNT_NAME = 2166;
constexpr UINT IDC_NEW_ACCOUNT_PASSWORD = 2167;
constexpr UINT IDC_NEW_ACCOUNT_VERIFY = 2168;
constexpr UINT IDC_SAVE_NEW_ACCOUNT = 2164;

class EditUSBDeviceDialog : public LayoutManagerDialog {
 public:
  EditUSBDeviceDialog(KVTypeRef device, BaseStationConfigWin *session, int deviceIndex, bool hasFullUSB,
                      CWnd *parent = nullptr)
      : LayoutManagerDialog(parent),
        hasFullUSB(hasFullUSB),
        session(session),
        device(device),
        deviceIndex(deviceIndex) {}

  BOOL OnInitDialog() override;
  // The controls of the mode chosen in the popup; a new mode is stored in
  // the record at once.
  void ShowAccessMode();
  // OK unless the device is in the accounts mode without an account.
  void UpdateOK();
  void OnAccountChecked(int row, bool checked);
  void ShowNewAccountFields();
  // Appends the new account to usrd (no access to disks, a new uuid) when
  // its name is acceptable: unchanged by volume-name sanitising and unlike
  // every other account's, ignoring case. Otherwise the fields stay.
  void SaveNewAccount();

  int hasFullUSB;
  BaseStationConfigWin *session;
  KVTypeRef device;
  int deviceIndex;
  uint8_t fillingAccounts = 0;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) override;
  // The name into the record when it changed, and in the device password
  // mode the password typed.
  void OnOK() override;

 private:
  // The mode of the popup's selected item; the stored mode for the
  // station's item.
  int64_t ChosenMode();
  void AddAccountTable();
  void FillAccounts();
  // A text field of the layout with a fixed id; masked for passwords. The
  // descriptor, if any, gives its text format and length limit.
  CEdit *AddField(const char *name, const CString &label, UINT id, bool secret,
                  const PropertyDescriptor *descriptor = nullptr);
  bool FieldsFilledAndMatching(UINT first, UINT second);
  void SetAccessControl(int64_t mode);
};
