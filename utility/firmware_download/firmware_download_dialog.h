// FirmwareDownloadUpdateDialog: the firmware the update catalogue offers
// (template 542). Lists the newest version of each product (every version
// with showAll), checks those a listed station needs and that are not cached
// yet, and downloads and verifies the chosen ones through the main window's
// update engine under a progress dialog. It ends with OK as soon as nothing
// chosen is left to download.
//
// The entries are copies of the catalogue's firmware entries with the keys
// below added. GUI thread only; the engine's workers report by the messages
// WM_WD_FIRMWARE_DOWNLOAD_DONE, WM_WD_FIRMWARE_DOWNLOAD_FAILED and
// WM_WD_DOWNLOAD_PROGRESS.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "core/kv/kv_owned.h"
#include "core/kv/kv_string.h"
#include "platform/res/res_dialog_ids.h"
#include "platform/ui/ui.h"

class CSUWendock;
class ProgressDialog;
class WDLayoutManager;
class WendockUtilityWindow;

// Keys added to each entry: not cached yet (boolean), to be downloaded
// (boolean), the ":vers" number of its version (integer), the verified
// cached image (data, only once cached).
inline KVStringRef const kFirmwareUpdateAvailableKey = KVSTR("CSUWD_FIRMWARE_UPDATE_AVAILABLE");
inline KVStringRef const kFirmwareUpdateRequestedKey = KVSTR("CSUWD_FIRMWARE_UPDATE_REQUESTED");
inline KVStringRef const kFirmwareVersionNumberKey = KVSTR("CSUWD_FIRMWARE_VERSION_NUMBER");
inline KVStringRef const kFirmwareDataKey = KVSTR("CSUWD_FIRMWARE_DATA");
// Whether the entry is its product's newest (boolean).
inline KVStringRef const kFirmwareNewestKey = KVSTR("newest");

constexpr UINT IDC_FIRMWARE_PROMPT_PLACEHOLDER = 1478;
constexpr UINT IDC_FIRMWARE_ENTRY_LIST = 1479;
constexpr UINT IDC_FIRMWARE_ICON = 1480;
constexpr UINT IDC_FIRMWARE_DETAILS = 1452;
constexpr UINT IDC_FIRMWARE_HELP = 1487;

// The list's layout is refreshed this long after it was filled.
constexpr UINT_PTR kFirmwareListTimer = 1001;
constexpr UINT kFirmwareListTimerMs = 100;
constexpr UINT kFirmwareHelpTopic = 2052;
// Products 0 and 1 are never offered.
constexpr uint32_t kFirstOfferedProductID = 2;

enum FirmwareDownloadState : int32_t {
  kFirmwareDownloadRequested = 0,  // OK reads "Download"
  kFirmwareDownloading = 1,
  kFirmwareNothingRequested = 2,  // OK reads "Continue"
};

class FirmwareDownloadUpdateDialog : public CDialog {
 public:
  // productFilter 0: every product may be checked at first.
  FirmwareDownloadUpdateDialog(WendockUtilityWindow *owner, uint32_t productFilter);
  ~FirmwareDownloadUpdateDialog() override;

  // Every catalogue version instead of each product's newest; set before
  // DoModal.
  bool showAll = false;

  BOOL OnInitDialog() override;
  // Downloads what is checked; Continue ends the dialog.
  void OnOK() override;

  // Brings the entries up to the engine's catalogue and the firmware cache:
  // true when some entry is available and requested. An entry the user
  // unchecked stays unchecked.
  bool RefreshCatalogueEntries();

  // For the tests: the entries (borrowed), the state and the last download's
  // result.
  KVTypeRef Entries() const { return entries_.get(); }
  int32_t State() const { return state_; }
  int32_t LastResult() const { return lastResult_; }
  bool DetailsShown() const { return detailsShown_; }

 protected:
  void DoDataExchange(CDataExchange *dx) override;
  void PostNcDestroy() override;

  void OnPaint();
  void OnTimer(UINT_PTR id);
  void OnEntryChanging(NMHDR *header, LRESULT *result);
  void OnEntryChanged(NMHDR *header, LRESULT *result);
  void OnEntryClick(NMHDR *header, LRESULT *result);
  void OnHelpButton();
  void OnDetails();
  LRESULT OnDownloadDone(WPARAM wParam, LPARAM lParam);
  LRESULT OnDownloadFailed(WPARAM error, LPARAM lParam);
  LRESULT OnDownloadProgress(WPARAM wParam, LPARAM percent);
  DECLARE_MESSAGE_MAP()

 private:
  void CollectStationProducts();
  bool StationHasProduct(int32_t productID) const;
  // Adds or updates the entry of one catalogue entry.
  void RefreshEntry(KVTypeRef catalogEntry, int32_t productID, bool newest);
  KVTypeRef FindEntry(int32_t productID, const char *version) const;
  // The entry a list item shows; null for none.
  KVTypeRef EntryOfItem(int item) const;

  void SetUpList();
  void FillList();
  // OK's title and the state follow the entries' requests.
  void UpdateOKState();
  // The prompt, the list when the details are shown, the buttons under them
  // and the dialog's height to fit.
  void LayOut(bool animate);
  CString PromptText() const;
  void SetTitle();

  // The download loop; 0, or kNotInitializedErr without an engine.
  int32_t DownloadRequested();
  int32_t DownloadEntry(KVTypeRef entry);
  void CloseProgress();
  // True when the engine's report was that of a cancelled download.
  bool TakeCancelledReport();

  WendockUtilityWindow *owner_;
  CSUWendock *engine_ = nullptr;
  uint32_t productFilter_;
  int32_t state_ = kFirmwareNothingRequested;
  KVOwned entries_;
  std::vector<int32_t> stationProducts_;
  std::unique_ptr<WDLayoutManager> layout_;
  CStatic *prompt_ = nullptr;
  ProgressDialog *progress_ = nullptr;
  int32_t lastResult_ = 0;
  bool internalCatalog_ = false;
  bool detailsShown_ = false;
  bool filling_ = false;
  bool awaitingCancelReport_ = false;
  CBrush internalBrush_;
  CListCtrl list_;
};
