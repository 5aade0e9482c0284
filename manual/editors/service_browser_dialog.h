// TrystwoodPortMappingDialog: the computers of the local network that offer
// one service (template 165), browsed with the embedded multicast DNS
// stack; gives back the chosen instance's IPv4 address. One at a time: the
// stack runs from OnInitDialog to the destructor.
//
// Threads: the stack's callback runs on its worker thread; it only makes a
// ServiceBrowserResult and posts it (WM_WD_SERVICE_RESOLVED or
// WM_WD_SERVICE_REMOVED) to the window, whose handler or drop hook frees
// it. Everything else on the GUI thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/mdns/mdns_api.h"
#include "platform/ui/ui_controls.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_list_ctrl.h"

constexpr UINT WM_WD_SERVICE_RESOLVED = 1131;  // lParam: a ServiceBrowserResult, the receiver's
constexpr UINT WM_WD_SERVICE_REMOVED = 1132;   // lParam: the same, its address zeroed

constexpr UINT IDC_SERVICE_TYPE_POPUP = 1279;
constexpr UINT IDC_SERVICE_LIST = 1280;

// The service types, in the order of the port-mapping editor's well-known
// ports.
constexpr int kServiceTypeCount = 6;
constexpr uint32_t kServiceBrowserCacheRecords = 512;

struct ServiceBrowserResult {
  CString name;
  mDNSAPIAddress address;
  int32_t interfaceIndex;
};

// Where a result with this name and interface sits in sorted (by name
// ignoring case, then interface index): *found tells an equal one, else the
// index is where it goes.
size_t FindServiceBrowserResult(const std::vector<ServiceBrowserResult> &sorted, const ServiceBrowserResult &key,
                                bool *found);

class TrystwoodPortMappingDialog : public CDialog {
 public:
  explicit TrystwoodPortMappingDialog(CWnd *parent = nullptr);
  ~TrystwoodPortMappingDialog() override;

  // Modal on the service type typeIndex (0 to 5; others browse type 0). On
  // OK typeIndex and address (IPv4, host order) are set and true returned;
  // otherwise both stay.
  bool Run(int &typeIndex, uint32_t &address);

  BOOL OnInitDialog() override;
  void OnOK() override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) override;

  int typeIndex = -1;
  uint32_t chosenAddress = 0;
  mDNSAPIClient *client = nullptr;
  std::vector<ServiceBrowserResult> results;  // sorted; rows mirror it
  CListCtrl list;

 protected:
  void DoDataExchange(CDataExchange *dx) override;
  // Rows emptied, then the popup's type browsed (resolving each instance).
  void StartBrowsing();
  void OnTypeChanged();
  LRESULT OnResolved(WPARAM, LPARAM lParam);
  LRESULT OnRemoved(WPARAM, LPARAM lParam);
  void UpdateOKButton();
  DECLARE_MESSAGE_MAP()

 private:
  static void Callback(void *context, mDNSAPIClient *client, int32_t error, const mDNSAPIEvent *event);
  static void DropQueuedResult(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

  bool stackStarted_ = false;
  // Where the worker posts; set once before the client exists.
  HWND postTarget_ = nullptr;
  CComboBox typePopup_;
};
