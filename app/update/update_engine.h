// The software-update engine: fetches the signed update catalogue (and, on
// request, an internal one merged into it), answers which firmware exists
// for a product, and downloads, verifies and caches firmware images. Checks
// and downloads run on worker threads and report to a window by posted
// messages. It is the session's FirmwareSource.
//
// Threads: Start*, Cancel and the queries may be called from any thread.
// The catalogue and its product index are one snapshot replaced as a whole
// under a lock; entries handed out are retained for the caller, so they stay
// valid whatever a later check replaces. The destructor cancels and waits for
// every worker.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/update/update_limits.h"
#include "core/kv/kv_object.h"
#include "platform/msg/msg_types.h"
#include "platform/sync/win_base.h"
#include "station/session/firmware_source.h"

constexpr UINT WM_WD_UPDATE_CHECK_DONE = 1424;
// wParam the error; lParam a char[] copy of the requested catalogue URL, or
// null: the receiver frees it with delete[].
constexpr UINT WM_WD_UPDATE_CHECK_FAILED = 1425;
constexpr UINT WM_WD_FIRMWARE_DOWNLOAD_DONE = 1426;
// wParam the error (kCanceledErr after Cancel).
constexpr UINT WM_WD_FIRMWARE_DOWNLOAD_FAILED = 1427;
// lParam the percent received: bytes * 100 / Content-Length (0 without one);
// 100 once a catalogue and its signature are in.
constexpr UINT WM_WD_DOWNLOAD_PROGRESS = 1428;

// Attempts of a fetch with retries (signature and document share them) and
// the pause after each failed one.
inline constexpr int kUpdateFetchAttempts = 10;
inline constexpr uint32_t kUpdateRetryPauseMs = 10000;
// How long a check waits for the job before it.
inline constexpr uint32_t kUpdateIdleWaitMs = 10000;

struct UpdateCatalogSnapshot;

class CSUWendock : public FirmwareSource {
 public:
  CSUWendock();
  ~CSUWendock() override;
  CSUWendock(const CSUWendock &) = delete;
  CSUWendock &operator=(const CSUWendock &) = delete;

  // catalogURL null or empty: the default catalogue alone; another URL: that
  // catalogue is merged in. 0; kTimeoutErr when the job before does not end
  // within kUpdateIdleWaitMs (nothing started); kUnexpectedErr when the
  // worker cannot start.
  int32_t StartUpdateCheck(HWND notify, const char *catalogURL, bool singleAttempt);
  // version and sourceVersion may be null or empty (the newest). Does not
  // wait for other jobs. 0 or kUnexpectedErr.
  int32_t StartFirmwareDownload(HWND notify, uint32_t productID, const char *version, const char *sourceVersion);
  // Ends the running jobs: a transfer stops, a retry pause ends at once. Holds
  // until each job ends.
  void Cancel();

  // kNotInitializedErr before a catalogue is loaded, kNotFoundErr when missing.
  int32_t GetUtilityVersion(std::string *version);
  int32_t GetMinimumOSVersion(std::string *version);
  // A retained array of the product's entries (the caller releases it).
  // kNotInitializedErr, kParamErr for product 0, kNotFoundErr.
  int32_t GetFirmwareEntries(uint32_t productID, KVTypeRef *outEntries);
  // With a version: the first entry of that exact version text (and source
  // version text when given). Without: the newest, by source version first.
  // A retained entry; errors as GetFirmwareEntries, kNotFoundErr for no match.
  int32_t FindFirmwareEntry(uint32_t productID, const char *version, const char *sourceVersion,
                            KVTypeRef *outEntry);
  int32_t GetNewestFirmwareVersion(int32_t productId, std::string *version, std::string *sourceVersion) override;
  int32_t FindNewestCachedFirmware(int32_t productId, std::string *version, std::string *sourceVersion) override;
  // Whether the loaded catalogue includes the internal one (its keys then
  // count for cached images).
  bool UsesInternalCatalog();
  // The address of the internal catalogue merged in; empty when none is.
  std::string InternalCatalogURL();
  // The products the loaded catalogue offers firmware for, ascending.
  // kNotInitializedErr before a catalogue is loaded.
  int32_t GetFirmwareProductIDs(std::vector<uint32_t> *productIDs);

  // No update service exists on this platform: both give false.
  bool ConnectUpdateService() { return false; }
  void DisconnectUpdateService() {}

 private:
  struct Job;
  int32_t StartJob(std::unique_ptr<Job> job);
  void RunJob(Job *job);
  int32_t RunUpdateCheck(Job *job);
  int32_t RunFirmwareDownload(Job *job);
  int32_t FetchCatalog(HWND notify, const std::string &url, bool singleAttempt, uint32_t keySelector,
                       KVTypeRef *outCatalog);
  int32_t FetchWithSignature(HWND notify, const std::string &url, const UpdateFetchLimits &limits,
                             bool singleAttempt, std::vector<uint8_t> *document, std::vector<uint8_t> *signature);
  int32_t HttpGet(HWND notify, const std::string &url, const UpdateFetchLimits &limits, std::vector<uint8_t> *data);
  bool PauseBeforeRetry();
  std::shared_ptr<const UpdateCatalogSnapshot> Snapshot();
  int32_t UtilityText(const char *key, std::string *text);

  HANDLE idle_;    // auto-reset, signalled while no job runs
  HANDLE cancel_;  // manual-reset, set by Cancel, reset as a job starts
  std::atomic<bool> cancelled_{false};
  std::mutex lock_;  // guards snapshot_ and jobs_
  std::condition_variable jobsEnded_;
  int jobs_ = 0;
  std::shared_ptr<const UpdateCatalogSnapshot> snapshot_;
};

// Exposed for RegisterWithUpdateService's callers: there is no service.
bool RegisterWithUpdateService();
