/*
 * Runs update checks and firmware downloads on detached threads and reports progress and results
 * to a window by posted messages. A check fetches the default catalogue and perhaps a second one,
 * verifies, merges and indexes them, and publishes the result as a snapshot; the query methods and
 * the downloads read that snapshot, so they give kNotInitializedErr or empty answers until a check
 * has succeeded. lock_ guards the snapshot pointer and the job count, idle_ makes a new check wait
 * for running work, and cancelled_ together with cancel_ stops transfers and retry pauses.
 */
#include "app/update/update_engine.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "app/update/firmware_cache.h"
#include "app/update/update_catalog_merge.h"
#include "app/update/update_errors.h"
#include "app/update/update_limits.h"
#include "app/update/update_product_index.h"
#include "app/update/update_signature.h"
#include "app/update/update_version_order.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_xml.h"
#include "platform/http/http_get.h"
#include "platform/msg/msg_queue.h"
#include "platform/net/net_errors.h"
#include "platform/sync/sync_wait.h"
#include "station/common/station_constants.h"
#include "station/wcp/wcp_firmware.h"

// A loaded catalogue and its product index; never changed once published.
struct UpdateCatalogSnapshot {
  KVOwned catalog;
  KVOwned index;
  // Set only when a second catalogue was really fetched and merged, not merely requested; it also
  // decides which keys cached images may be signed with.
  bool internal = false;
  std::string internalURL;  // the catalogue merged in, when internal
};

// What one thread needs, copied from the caller's arguments so that their buffers may go away once
// the start method returns. isCheck selects the kind of work. For a download, an empty version
// asks for the newest entry, and sourceVersion then plays no part.
struct CSUWendock::Job {
  bool isCheck = false;
  HWND notify = nullptr;
  bool singleAttempt = false;
  std::string url;  // requested catalogue URL, empty for none
  uint32_t productID = 0;
  std::string version;
  std::string sourceVersion;
};

namespace {

struct Progress {
  HWND notify;
  const std::atomic<bool> *cancelled;
};

// Called during a transfer; returning false asks for it to be stopped. The percentage is 0 while
// the total size is unknown, and 512 of 2048 bytes give 25.
bool PostProgress(void *context, uint64_t received, uint64_t expected) {
  auto *progress = static_cast<Progress *>(context);
  if (progress->notify != nullptr) {
    uint64_t percent = expected != 0 ? received * 100 / expected : 0;
    PostMessageW(progress->notify, WM_WD_DOWNLOAD_PROGRESS, 0, static_cast<LPARAM>(percent));
  }
  return !progress->cancelled->load();
}

// The key of an entry: the development or quality-assurance key only for
// entries of the internal catalogue.
uint32_t EntryKeySelector(KVTypeRef entry) {
  // The flags are compared by identity with the boolean constant, so a number 1 or a text "true"
  // does not count. When both key flags are set, the development key wins.
  if (KVDictionaryGetValue(entry, KVSTR("internal")) != kKVBooleanTrue) return kUpdateKeySelectProduction;
  if (KVDictionaryGetValue(entry, KVSTR("useDevKey")) == kKVBooleanTrue) return kUpdateKeySelectDevelopment;
  if (KVDictionaryGetValue(entry, KVSTR("useSQAKey")) == kKVBooleanTrue) return kUpdateKeySelectQuality;
  return kUpdateKeySelectProduction;
}

bool TextEquals(KVTypeRef entry, const char *key, const char *expected) {
  char text[kStationConstantsMaxURL + 1] = {};
  if (KVExtractFormatted(entry, text, "%ks:*utf8", key, sizeof text) != 0) return false;
  return strcmp(text, expected) == 0;
}

// Gives an empty text when the value cannot be read, so callers cannot tell an absent value from
// an empty one.
std::string EntryText(KVTypeRef entry, const char *key) {
  char text[kStationConstantsMaxURL + 1] = {};
  if (KVExtractFormatted(entry, text, "%ks:*utf8", key, sizeof text) != 0) return {};
  return text;
}

// Whether the image is what the entry offers: signed under the entry's key,
// for the product, of the version it is to be cached under and, when the entry
// names one, of the entry's source version.
int32_t VerifyFirmwareImage(const std::vector<uint8_t> &image, const std::vector<uint8_t> &signature,
                            KVTypeRef entry, uint32_t productID, const std::string &version) {
  if (image.empty() || signature.empty()) return kUpdateEmptyImageErr;
  // The signature is checked before the header is parsed, so the product and version numbers below
  // come only from signed bytes.
  int32_t err = VerifyUpdateSignature(image.data(), image.size(), signature.data(), signature.size(),
                                      EntryKeySelector(entry));
  if (err != 0) return err;
  uint32_t imageProduct = 0;
  uint32_t imageVersion = 0;
  uint32_t imageSource = 0;
  err = WCP_ParseFirmwareImage(image.data(), image.size(), &imageProduct, &imageVersion, nullptr, &imageSource,
                               nullptr, nullptr, nullptr);
  if (err != 0) return err;
  if (imageProduct != productID) return kUpdateWrongProductErr;
  const uint32_t entrySource = EntrySourceVersion(entry);
  // An entry source version of 0 means the entry names none, and the image's own is then not
  // compared. A mismatch is reported with the same code as a bad signature.
  if (!CachedFirmwareVersionMatches(version, imageVersion) || (entrySource != 0 && imageSource != entrySource)) {
    return kUpdateSignatureErr;
  }
  return 0;
}

}  // namespace

// idle_ starts signalled, so the first check need not wait. cancel_ is a manual-reset event: once
// set it stays set for every waiter until StartJob resets it.
CSUWendock::CSUWendock() : idle_(CreateEvent(FALSE, TRUE)), cancel_(CreateEvent(TRUE, FALSE)) {}

// The threads are detached and use this object, so destruction cancels them and blocks until the
// last one has left. It waits for the job count, not for idle_, because downloads start without
// waiting and jobs can overlap.
CSUWendock::~CSUWendock() {
  Cancel();
  std::unique_lock<std::mutex> hold(lock_);
  jobsEnded_.wait(hold, [this] { return jobs_ == 0; });
  hold.unlock();
  CloseHandle(idle_);
  CloseHandle(cancel_);
}

int32_t CSUWendock::StartUpdateCheck(HWND notify, const char *catalogURL, bool singleAttempt) {
  auto job = std::make_unique<Job>();
  job->isCheck = true;
  job->notify = notify;
  job->singleAttempt = singleAttempt;
  if (catalogURL != nullptr) job->url = catalogURL;
  // A successful wait also takes the idle signal, so a second check waits here until the running
  // job ends, or gives up with kTimeoutErr.
  if (WaitForSingleObject(idle_, kUpdateIdleWaitMs) != WAIT_OBJECT_0) return kTimeoutErr;
  int32_t err = StartJob(std::move(job));
  // No thread was started that would signal idle_ at its end, so it is given back here; otherwise
  // later checks would time out.
  if (err != 0) SetEvent(idle_);
  return err;
}

int32_t CSUWendock::StartFirmwareDownload(HWND notify, uint32_t productID, const char *version,
                                          const char *sourceVersion) {
  auto job = std::make_unique<Job>();
  job->notify = notify;
  job->productID = productID;
  if (version != nullptr) job->version = version;
  if (sourceVersion != nullptr) job->sourceVersion = sourceVersion;
  // A download does not wait for other work; it only clears the signal so that a check started
  // meanwhile waits for it.
  ResetEvent(idle_);
  int32_t err = StartJob(std::move(job));
  if (err != 0) SetEvent(idle_);
  return err;
}

int32_t CSUWendock::StartJob(std::unique_ptr<Job> job) {
  // A cancel meant for earlier work must not stop the new job at its first progress call or pause.
  cancelled_ = false;
  ResetEvent(cancel_);
  {
    std::lock_guard<std::mutex> hold(lock_);
    // Counted before the thread exists, so the destructor cannot see zero while a job is about to
    // start.
    ++jobs_;
  }
  try {
    std::thread([this, job = job.release()] { RunJob(job); }).detach();
  } catch (const std::system_error &) {
    // RunJob will not run to lower the count, and the destructor would wait forever if it stayed
    // raised.
    std::lock_guard<std::mutex> hold(lock_);
    --jobs_;
    return kUnexpectedErr;
  }
  return 0;
}

void CSUWendock::RunJob(Job *job) {
  std::unique_ptr<Job> owned(job);
  if (job->isCheck) {
    int32_t err = RunUpdateCheck(job);
    if (err != 0) {
      // The requested URL travels with the failure message as a heap copy, since the job is gone
      // by the time the window reads it. Once the message is posted the receiver owns the text and
      // must free it with delete[]; it is null when no URL was requested.
      auto *url = job->url.empty() ? nullptr : new char[job->url.size() + 1];
      if (url != nullptr) memcpy(url, job->url.c_str(), job->url.size() + 1);
      if (job->notify == nullptr ||
          !PostMessageW(job->notify, WM_WD_UPDATE_CHECK_FAILED, static_cast<WPARAM>(err), reinterpret_cast<LPARAM>(url))) {
        // Nobody will receive the copy, so it is freed here.
        delete[] url;
      }
    } else if (job->notify != nullptr) {
      PostMessageW(job->notify, WM_WD_UPDATE_CHECK_DONE, 0, 0);
    }
  } else {
    int32_t err = RunFirmwareDownload(job);
    if (job->notify != nullptr) {
      PostMessageW(job->notify, err == 0 ? WM_WD_FIRMWARE_DOWNLOAD_DONE : WM_WD_FIRMWARE_DOWNLOAD_FAILED,
                   static_cast<WPARAM>(err), 0);
    }
  }
  // Must come before the count drops: once jobs_ is 0 the destructor may close idle_.
  SetEvent(idle_);
  std::lock_guard<std::mutex> hold(lock_);
  --jobs_;
  // Notified with the lock still held, so the destructor cannot go on and destroy the condition
  // variable during this call.
  jobsEnded_.notify_all();
}

// Two signals are needed: the flag is polled by a running transfer through PostProgress, while the
// event wakes a thread sleeping in PauseBeforeRetry.
void CSUWendock::Cancel() {
  cancelled_ = true;
  SetEvent(cancel_);
}

// Fetches, verifies and parses one catalogue.
int32_t CSUWendock::FetchCatalog(HWND notify, const std::string &url, bool singleAttempt, uint32_t keySelector,
                                 KVTypeRef *outCatalog) {
  std::vector<uint8_t> document;
  std::vector<uint8_t> signature;
  int32_t err = FetchWithSignature(notify, url, kUpdateCatalogFetch, singleAttempt, &document, &signature);
  if (err != 0) return err;
  // A transfer of unknown size has reported 0 throughout, so the end is posted explicitly.
  if (notify != nullptr) PostMessageW(notify, WM_WD_DOWNLOAD_PROGRESS, 0, 100);
  // Only a document whose signature verified reaches the XML parser.
  err = VerifyUpdateSignature(document.data(), document.size(), signature.data(), signature.size(), keySelector);
  if (err == 0) err = KVLXMLReadBytes(nullptr, document.data(), document.size(), outCatalog);
  return err;
}

// Builds a snapshot privately and publishes it only when complete; a check that fails leaves the
// previous snapshot in use. The default catalogue is required, the second one optional.
int32_t CSUWendock::RunUpdateCheck(Job *job) {
  std::string defaultURL = StationConstants_Get()->updateCatalogURL;
  // A requested URL equal to the default one is not fetched a second time and does not make the
  // catalogue internal.
  bool second = !job->url.empty() && job->url != defaultURL;
  auto snapshot = std::make_shared<UpdateCatalogSnapshot>();
  int32_t err = FetchCatalog(job->notify, defaultURL, job->singleAttempt, kUpdateKeySelectProduction,
                             snapshot->catalog.out());
  if (err != 0) return err;
  if (second) {
    KVOwned extra;
    // A second catalogue that cannot be fetched, verified or parsed is passed over and the default
    // one is published alone; a merge that fails, however, ends the check.
    if (FetchCatalog(job->notify, job->url, job->singleAttempt, kUpdateKeySelectQuality, extra.out()) == 0) {
      KVOwned merged;
      err = MergeUpdateCatalogs(snapshot->catalog.get(), extra.get(), merged.out());
      if (err != 0) return err;
      snapshot->catalog.reset(merged.release());
      snapshot->internal = true;
      snapshot->internalURL = job->url;
    }
  }
  // Indexed after the merge so that lookups by product also find the entries of the second
  // catalogue.
  err = BuildUpdateProductIndex(snapshot->catalog.get(), snapshot->index.out());
  if (err != 0) return err;
  std::lock_guard<std::mutex> hold(lock_);
  snapshot_ = std::move(snapshot);
  return 0;
}

// The signature first (within the limits of a catalogue), then the document
// (within limits). Without singleAttempt both share kUpdateFetchAttempts
// attempts, each failed one followed by a pause; a cancel ends the whole fetch.
int32_t CSUWendock::FetchWithSignature(HWND notify, const std::string &url, const UpdateFetchLimits &limits,
                                       bool singleAttempt, std::vector<uint8_t> *document,
                                       std::vector<uint8_t> *signature) {
  // Counted across both parts. With a budget of 3, a signature that fails once and then arrives
  // leaves one attempt for the document; if that fails too, its error is returned after a last
  // pause.
  int attemptsLeft = kUpdateFetchAttempts;
  int32_t err = 0;
  struct Part {
    std::string url;
    const UpdateFetchLimits &limits;
    std::vector<uint8_t> *data;
  } parts[] = {{url + kSignatureSuffix, kUpdateCatalogFetch, signature}, {url, limits, document}};
  for (Part &part : parts) {
    while (true) {
      --attemptsLeft;
      err = HttpGet(notify, part.url, part.limits, part.data);
      if (err == 0 || err == kCanceledErr || singleAttempt) break;
      if (!PauseBeforeRetry()) return kCanceledErr;
      if (attemptsLeft <= 0) return err;
    }
    if (err != 0) return err;
    // A transfer that succeeds with an empty body is treated as a missing file and is not retried.
    if (part.data->empty()) return kNotFoundErr;
  }
  return 0;
}

// The pause after a failed attempt; false when Cancel ended it.
bool CSUWendock::PauseBeforeRetry() {
  return WaitForSingleObject(cancel_, kUpdateRetryPauseMs) != WAIT_OBJECT_0;
}

int32_t CSUWendock::HttpGet(HWND notify, const std::string &url, const UpdateFetchLimits &limits,
                            std::vector<uint8_t> *data) {
  if (url.empty() || data == nullptr) return kParamErr;
  // Lives on this stack frame, which is enough because the request below completes before the
  // method returns.
  Progress progress{notify, &cancelled_};
  HttpRequest request{.url = url.c_str(),
                      .timeoutMs = kHttpDefaultTimeoutMs,
                      .wholeTimeoutMs = kUpdateWholeFetchMs,
                      .slowestBytesPerSecond = limits.slowestBytesPerSecond,
                      .maxBodyBytes = limits.maxBytes,
                      .progress = PostProgress,
                      .progressContext = &progress};
  // The leading colons select the platform's function; without them the name would mean this
  // method.
  int32_t err = ::HttpGet(request, data, nullptr);
  if (err == 0) return 0;
  // Tested before the error code, because a transfer stopped by PostProgress also ends in an error
  // and would otherwise be retried as a timeout.
  if (cancelled_) return kCanceledErr;
  if (err == WSAECONNABORTED || err == WSAHOST_NOT_FOUND) return kConnectionClosedErr;
  // Every other failure is folded into this one code, so kTimeoutErr does not prove that time ran
  // out.
  return kTimeoutErr;
}

int32_t CSUWendock::RunFirmwareDownload(Job *job) {
  if (job->productID == 0) return kParamErr;
  KVOwned entry;
  // The entry comes back retained, so it stays valid even if a check publishes a new snapshot
  // during the download.
  int32_t err = FindFirmwareEntry(job->productID, job->version.empty() ? nullptr : job->version.c_str(),
                                  job->sourceVersion.empty() ? nullptr : job->sourceVersion.c_str(), entry.out());
  if (err != 0) return err;
  std::string location = EntryText(entry.get(), "location");
  if (location.empty()) return kNotFoundErr;
  // Without a requested version the chosen entry's own text names the cached file, and the image
  // header is later checked against it.
  std::string version = job->version.empty() ? EntryText(entry.get(), "version") : job->version;
  std::string path;
  // Done before the transfer so that a version unfit as a file name fails without downloading
  // anything.
  err = GetCachedFirmwarePath(job->productID, version, &path);
  if (err != 0) return err;
  std::vector<uint8_t> image;
  std::vector<uint8_t> signature;
  err = FetchWithSignature(job->notify, location, kUpdateImageFetch, false, &image, &signature);
  if (err == 0) err = VerifyFirmwareImage(image, signature, entry.get(), job->productID, version);
  // The signature is written first, so a newly cached image never appears under its name without a
  // signature beside it.
  if (err == 0) err = WriteFileBytes(signature.data(), signature.size(), path + kSignatureSuffix);
  if (err == 0) err = WriteFileBytes(image.data(), image.size(), path);
  return err;
}

// The lock covers only the copying of the pointer. Callers then read without it, and their copy
// keeps the old catalogue alive when a newer one replaces it. Null until a check has succeeded.
std::shared_ptr<const UpdateCatalogSnapshot> CSUWendock::Snapshot() {
  std::lock_guard<std::mutex> hold(lock_);
  return snapshot_;
}

bool CSUWendock::UsesInternalCatalog() {
  auto snapshot = Snapshot();
  return snapshot != nullptr && snapshot->internal;
}

std::string CSUWendock::InternalCatalogURL() {
  auto snapshot = Snapshot();
  return snapshot != nullptr ? snapshot->internalURL : std::string();
}

int32_t CSUWendock::GetFirmwareProductIDs(std::vector<uint32_t> *productIDs) {
  if (productIDs == nullptr) return kParamErr;
  productIDs->clear();
  auto snapshot = Snapshot();
  if (snapshot == nullptr) return kNotInitializedErr;
  KVDictionaryApplyFunction(
      snapshot->index.get(),
      [](KVTypeRef key, KVTypeRef, void *context) {
        // Room for the ten digits of the largest 32-bit number and the terminator.
        char text[16] = {};
        if (!KVStringGetCString(key, text, sizeof text, kKVStringEncodingUTF8)) return;
        char *end = nullptr;
        unsigned long id = strtoul(text, &end, 10);
        // The whole key must be a number: "2048" is taken, while "20x" and an empty key are
        // skipped.
        if (end != text && *end == '\0' && id <= UINT32_MAX) {
          static_cast<std::vector<uint32_t> *>(context)->push_back(static_cast<uint32_t>(id));
        }
      },
      productIDs);
  std::sort(productIDs->begin(), productIDs->end());
  return 0;
}

int32_t CSUWendock::UtilityText(const char *key, std::string *text) {
  auto snapshot = Snapshot();
  if (snapshot == nullptr) return kNotInitializedErr;
  if (text == nullptr) return kParamErr;
  char value[kStationConstantsMaxURL + 1] = {};
  if (KVExtractFormatted(snapshot->catalog.get(), value, "WendockUtilityWin.%ks:*utf8", key, sizeof value) != 0) {
    return kNotFoundErr;
  }
  *text = value;
  return 0;
}

int32_t CSUWendock::GetUtilityVersion(std::string *version) { return UtilityText("version", version); }

int32_t CSUWendock::GetMinimumOSVersion(std::string *version) { return UtilityText("minimumOSVersion", version); }

int32_t CSUWendock::GetFirmwareEntries(uint32_t productID, KVTypeRef *outEntries) {
  if (outEntries == nullptr) return kParamErr;
  *outEntries = nullptr;
  auto snapshot = Snapshot();
  if (snapshot == nullptr) return kNotInitializedErr;
  KVTypeRef entries = nullptr;
  int32_t err = UpdateProductIndexGetEntries(snapshot->index.get(), productID, &entries);
  // entries belongs to the index of a snapshot that may be released on return, so the caller gets
  // a reference of its own and must release it.
  if (err == 0) *outEntries = KVRetain(entries);
  return err;
}

// Works in two ways: with a version it returns the first entry whose texts match, without one it
// returns the newest. The result is retained for the caller, since the list it lies in is released
// on return.
int32_t CSUWendock::FindFirmwareEntry(uint32_t productID, const char *version, const char *sourceVersion,
                                      KVTypeRef *outEntry) {
  if (outEntry == nullptr) return kParamErr;
  *outEntry = nullptr;
  KVOwned entries;
  int32_t err = GetFirmwareEntries(productID, entries.out());
  if (err != 0) return err;
  KVTypeRef found = nullptr;
  uint32_t bestVersion = 0;
  uint32_t bestSource = 0;
  int32_t count = KVArrayGetCount(entries.get());
  for (int32_t i = 0; i < count; ++i) {
    KVTypeRef entry = KVArrayGetValueAtIndex(entries.get(), i);
    if (version != nullptr) {
      // Compared as text, so the version must be spelled as in the catalogue: "1.0" does not find
      // "1.0.0".
      if (TextEquals(entry, "version", version) &&
          (sourceVersion == nullptr || TextEquals(entry, "sourceVersion", sourceVersion))) {
        found = entry;
        break;
      }
      continue;
    }
    uint32_t entryVersion = UpdateEntryVersion(entry);
    uint32_t entrySource = EntrySourceVersion(entry);
    // The source version outranks the version: an entry with source version 2 beats one with
    // source version 1 whatever their versions are. Between equal source versions the newer
    // version wins.
    if (entrySource > bestSource || (entrySource == bestSource && UpdateVersionIsNewer(entryVersion, bestVersion))) {
      found = entry;
      bestVersion = entryVersion;
      bestSource = entrySource;
    }
  }
  if (found == nullptr) return kNotFoundErr;
  *outEntry = KVRetain(found);
  return 0;
}

int32_t CSUWendock::GetNewestFirmwareVersion(int32_t productId, std::string *version, std::string *sourceVersion) {
  // Tested while still signed; a product of -1 would turn into 4294967295 in the cast below.
  if (productId <= 0 || version == nullptr) return kParamErr;
  KVOwned entry;
  int32_t err = FindFirmwareEntry(static_cast<uint32_t>(productId), nullptr, nullptr, entry.out());
  if (err != 0) return err;
  *version = EntryText(entry.get(), "version");
  if (sourceVersion != nullptr) *sourceVersion = EntryText(entry.get(), "sourceVersion");
  return 0;
}

int32_t CSUWendock::FindNewestCachedFirmware(int32_t productId, std::string *version, std::string *sourceVersion) {
  if (productId <= 0) return kParamErr;
  // Before the first successful check no internal catalogue is in use, so only images signed with
  // the production key qualify.
  return ::FindNewestCachedFirmware(static_cast<uint32_t>(productId), UsesInternalCatalog(), version, sourceVersion);
}

bool RegisterWithUpdateService() { return false; }
