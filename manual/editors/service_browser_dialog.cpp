/*
 * Browses the local network for one type of service over multicast DNS and returns the IPv4
 * address of the computer picked. The stack's callback turns each event into a heap-allocated
 * result and posts it to the dialog's window; OnResolved and OnRemoved take ownership and update
 * the list. The results vector and the list control are kept in step, row for row, so a selected
 * row indexes the vector directly. OnInitDialog starts the stack, then the client, then the
 * browse, and the destructor undoes this in reverse.
 */
#include "manual/editors/service_browser_dialog.h"

#include <arpa/inet.h>

#include <cstring>
#include <iterator>

#include "app/controls/control_access.h"
#include "platform/msg/msg_queue.h"
#include "platform/msg/msg_window.h"
#include "platform/res/res_dialog_ids.h"

namespace {

constexpr int kNameColumnWidth = 200;

struct ServiceType {
  const char *dnssdType;
  UINT popupTextId;
};

constexpr ServiceType kServiceTypes[kServiceTypeCount] = {
    {"_cfpovertcp._tcp.", 428}, {"_ftp._tcp.", 446},  {"_eppc._tcp.", 453},
    {"_ssh._tcp.", 587},        {"_tftp._tcp.", 588}, {"_http._tcp.", 589},
};

// Also turns away the -1 that a combo box reports for no selection.
bool ValidType(int index) {
  return index >= 0 && index < kServiceTypeCount;
}

// Negative, zero or positive as a sorts before, with or after b.
int CompareResults(const ServiceBrowserResult &a, const ServiceBrowserResult &b) {
  // Names compare without regard to case, and the interface index breaks ties, so a service seen
  // on two interfaces gets two rows. The address takes no part, which lets a removal, which
  // carries none, find its row.
  const int32_t byName = a.name.CompareNoCase(b.name.GetString());
  if (byName != 0) return byName;
  return a.interfaceIndex < b.interfaceIndex ? -1 : a.interfaceIndex > b.interfaceIndex ? 1 : 0;
}

// Posts a new result; a failed post frees it here.
void PostResult(HWND target, UINT message, const char *name, const mDNSAPIAddress *address, int32_t interfaceIndex) {
  auto *result = new ServiceBrowserResult{CString(name), {}, interfaceIndex};
  if (address) result->address = *address;
  // A successful post hands the object to the queue; from then on the message handler or the drop
  // hook must delete it.
  if (!PostMessageW(target, message, 0, reinterpret_cast<LPARAM>(result))) delete result;
}

}  // namespace

// Binary search over a vector that must already be in CompareResults order. When nothing matches,
// the returned index is where the key belongs: for names A, C, E and key D, the middle C moves low
// to 2, then E moves high to 2, and 2 is returned.
size_t FindServiceBrowserResult(const std::vector<ServiceBrowserResult> &sorted, const ServiceBrowserResult &key,
                                bool *found) {
  size_t low = 0;
  size_t high = sorted.size();
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    const int order = CompareResults(sorted[middle], key);
    if (order == 0) {
      *found = true;
      return middle;
    }
    if (order < 0) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  *found = false;
  return low;
}

BEGIN_MESSAGE_MAP(TrystwoodPortMappingDialog, CDialog)
  ON_CBN_SELCHANGE(IDC_SERVICE_TYPE_POPUP, OnTypeChanged)
  ON_MESSAGE(WM_WD_SERVICE_RESOLVED, OnResolved)
  ON_MESSAGE(WM_WD_SERVICE_REMOVED, OnRemoved)
END_MESSAGE_MAP()

TrystwoodPortMappingDialog::TrystwoodPortMappingDialog(CWnd *parent) : CDialog(IDD_SERVICE_BROWSER, parent) {}

TrystwoodPortMappingDialog::~TrystwoodPortMappingDialog() {
  // No callback runs once the client is deleted: both take the stack's lock.
  if (client) mDNSAPI_DeleteClient(client, 0);
  client = nullptr;
  // Balances only a successful initialize, and comes after the client is deleted because the
  // client lives in the stack.
  if (stackStarted_) mDNSAPI_Terminate();
}

// Both references are written only on OK, so a cancelled dialog leaves the caller's values alone.
bool TrystwoodPortMappingDialog::Run(int &type, uint32_t &address) {
  typeIndex = type;
  if (DoModal() != IDOK) return false;
  type = typeIndex;
  address = chosenAddress;
  return true;
}

void TrystwoodPortMappingDialog::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_SERVICE_TYPE_POPUP, typePopup_);
  DDX_Control(dx, IDC_SERVICE_LIST, list);
}

BOOL TrystwoodPortMappingDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!ValidType(typeIndex)) typeIndex = 0;
  list.InsertColumn(0, u"", LVCFMT_LEFT, kNameColumnWidth);
  for (const ServiceType &type : kServiceTypes) {
    CString text;
    text.LoadString(type.popupTextId);
    typePopup_.AddString(text.GetString());
  }
  typePopup_.SetCurSel(typeIndex);
  typePopup_.EnableWindow(FALSE);
  EnableControl(this, IDOK, false);
  // The hook and the target window must be in place before the client exists, since its callback
  // posts to postTarget_ and each posted message owns a result.
  SetMessageDropHook(m_hWnd, DropQueuedResult);
  postTarget_ = m_hWnd;
  // If the stack or the client cannot be started, the dialog still opens, with an empty list and
  // OK disabled.
  if (mDNSAPI_Initialize(0, kServiceBrowserCacheRecords) != 0) return TRUE;
  stackStarted_ = true;
  if (mDNSAPI_CreateClient(0, Callback, this, &client) != 0) {
    client = nullptr;
    return TRUE;
  }
  StartBrowsing();
  return TRUE;
}

void TrystwoodPortMappingDialog::StartBrowsing() {
  // The list and the vector are emptied together; clearing just one would break the row-to-index
  // match that OnOK depends on.
  list.DeleteAllItems();
  results.clear();
  const int type = typePopup_.GetCurSel();
  if (!ValidType(type) || !client) return;
  // The previous browse is stopped first, so the client runs one browse at a time.
  mDNSAPI_StopBrowse(client, 0);
  mDNSAPI_StartBrowse(client, kMDNSAPIBrowseAutoResolve, kServiceTypes[type].dnssdType, nullptr);
  UpdateOKButton();
}

void TrystwoodPortMappingDialog::OnTypeChanged() {
  StartBrowsing();
}

void TrystwoodPortMappingDialog::Callback(void *context, mDNSAPIClient *, int32_t, const mDNSAPIEvent *event) {
  // The callback touches no controls and no results; it reads the window handle and posts, leaving
  // all list changes to the message handlers.
  const HWND target = static_cast<TrystwoodPortMappingDialog *>(context)->postTarget_;
  if (!event) return;
  if (event->code == kMDNSAPIEventAutoResolved && event->u.resolved) {
    const mDNSAPIResolveEvent &resolved = event->u.resolved->u.resolve;
    // Other address types are dropped because OnOK reads exactly four address bytes.
    if (resolved.target.type != kMDNSAddressIPv4 || !resolved.name) return;
    PostResult(target, WM_WD_SERVICE_RESOLVED, resolved.name, &resolved.target, resolved.interface.index);
  } else if (event->code == kMDNSAPIEventInstanceRemoved) {
    PostResult(target, WM_WD_SERVICE_REMOVED, event->u.browse.name, nullptr, event->u.browse.interface.index);
  }
}

void TrystwoodPortMappingDialog::DropQueuedResult(HWND, UINT message, WPARAM, LPARAM lParam) {
  // Only these two messages carry a result in lParam; deleting the lParam of another message would
  // corrupt memory.
  if (message == WM_WD_SERVICE_RESOLVED || message == WM_WD_SERVICE_REMOVED)
    delete reinterpret_cast<ServiceBrowserResult *>(lParam);
}

LRESULT TrystwoodPortMappingDialog::OnResolved(WPARAM, LPARAM lParam) {
  std::unique_ptr<ServiceBrowserResult> result(reinterpret_cast<ServiceBrowserResult *>(lParam));
  if (!result) return 0;
  bool found = false;
  const size_t at = FindServiceBrowserResult(results, *result, &found);
  const int row = static_cast<int>(at);
  if (found) {
    // A service that resolves again may have a new address, so the stored result is replaced and
    // the row stays where it is.
    results[at] = *result;
    list.SetItemText(row, 0, result->name.GetString());
  } else {
    results.insert(results.begin() + static_cast<std::ptrdiff_t>(at), *result);
    // Inserting at the same index as in the vector keeps both in sorted order.
    list.InsertItem(row, result->name.GetString());
  }
  UpdateOKButton();
  return 0;
}

LRESULT TrystwoodPortMappingDialog::OnRemoved(WPARAM, LPARAM lParam) {
  std::unique_ptr<ServiceBrowserResult> result(reinterpret_cast<ServiceBrowserResult *>(lParam));
  if (!result) return 0;
  bool found = false;
  const size_t at = FindServiceBrowserResult(results, *result, &found);
  // A removal can name a service that was never listed, such as one without an IPv4 address, and
  // is then ignored.
  if (found) {
    results.erase(results.begin() + static_cast<std::ptrdiff_t>(at));
    list.DeleteItem(static_cast<int>(at));
  }
  // Deleting the selected row can leave no selection, so the button state is worked out again.
  UpdateOKButton();
  return 0;
}

void TrystwoodPortMappingDialog::UpdateOKButton() {
  EnableControl(this, IDOK, list.GetNextItem(-1, LVNI_SELECTED) >= 0);
}

BOOL TrystwoodPortMappingDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) {
  auto *header = reinterpret_cast<NMHDR *>(lParam);
  if (header && header->idFrom == IDC_SERVICE_LIST) {
    if (header->code == LVN_ITEMCHANGED) UpdateOKButton();
    // A double-click on empty list space has no selected row and does not close the dialog.
    if (header->code == NM_DBLCLK && list.GetNextItem(-1, LVNI_SELECTED) >= 0) OnOK();
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

void TrystwoodPortMappingDialog::OnOK() {
  const int row = list.GetNextItem(-1, LVNI_SELECTED);
  if (row < 0 || static_cast<size_t>(row) >= results.size()) return;
  uint32_t networkOrder = 0;
  // The address bytes are in network order: 0A 00 01 02 becomes 0x0A000102 after ntohl, the form
  // in which the port mapping editor masks off the host number. Copying with memcpy avoids any
  // alignment requirement on the byte array.
  std::memcpy(&networkOrder, results[static_cast<size_t>(row)].address.ip, sizeof networkOrder);
  chosenAddress = ntohl(networkOrder);
  CDialog::OnOK();
}
