/*
 * Takes the disk agent from its single-instance check to shutdown, and carries each discovered
 * disk from the browser's callback to a connect dialog. HandleDiscoveredDisk records a reported
 * disk and, when the user must be asked, queues a question that AskNextQuestion takes up later
 * from a scheduled call. The start, stop and retry paths share the browsing state, where a
 * generation number ties a scheduled retry to the browsing it was made for. Scheduled calls need
 * the agent window, so retries and questions can be scheduled once it has been created.
 */
#include "agent/app/agent_app.h"

#include <cstdlib>

#include "agent/app/agent_app_window.h"
#include "agent/app/schedule_call.h"
#include "agent/disks/connect_dialog.h"
#include "agent/disks/disk_records.h"
#include "agent/disks/disk_settings.h"
#include "agent/helpers/cannot_start.h"
#include "agent/monitor/base_station_monitor.h"
#include "core/base/byte_utils.h"
#include "core/base/os_primitives.h"
#include "core/kv/kv_owned.h"
#include "core/stores/prefs.h"
#include "core/stores/suite_preferences.h"
#include "platform/msg/msg_named_mutex.h"
#include "platform/sync/sync_wait.h"

namespace {

constexpr UINT IDS_DISK_PASSWORD_DESCRIPTION = 111;
constexpr UINT IDS_AGENT_CANNOT_START = 121;
constexpr char kDiskServiceType[] = "_wdisk._tcp";
constexpr uint32_t kDiskBrowseFlags = 5;  // IPv4 addresses and TXT records
// How often a question waiting for the disk's other announcements looks again.
constexpr int32_t kQuestionWaitSeconds = 1;

// srand from a new UUID, so that two agents started together draw apart.
void SeedRandomNumbers() {
  uint8_t uuid[16] = {};
  UUIDCreate(uuid);
  srand(Fnv1Hash32(uuid, sizeof uuid));
}

}  // namespace

AgentApp::AgentApp() : CWinApp(u"WDAgent") {}

AgentApp::~AgentApp() {
  StopDiskBrowsing();
  for (auto &[mac, question] : pendingQuestions_) ReleaseQuestion(&question);
  pendingQuestions_.clear();
  if (visibleDisks_) KVRelease(visibleDisks_);
  visibleDisks_ = nullptr;
}

AgentApp *GetAgentApp() {
  return dynamic_cast<AgentApp *>(AfxGetApp());
}

BOOL AgentApp::InitInstance() {
  instanceMutex_ = CreateMutexW(nullptr, FALSE, kAgentInstanceMutexName);
  // CreateMutexW hands back a handle even when the mutex exists already. The error code tells the
  // cases apart, so it is read before another call can replace it.
  DWORD mutexError = GetLastError();
  if (!instanceMutex_ || mutexError != 0) {
    // A second instance leaves quietly.
    if (mutexError != ERROR_ALREADY_EXISTS)
      m_nExitCode = ReportCannotStart(IDS_AGENT_CANNOT_START, mutexError);
    return FALSE;
  }
  CWinApp::InitInstance();
  // Lets ExitInstance tell a full start from a second instance, which returned above and must not
  // shut down a monitor and sessions it did not set up.
  started_ = true;
  SeedRandomNumbers();
  DiskSessions_Create();
  Monitor_Init();
  Monitor_ReloadPreferences();
  visibleDisks_ = KVDictionaryCreateStandard();
  if (!visibleDisks_) return TRUE;  // no window: the agent runs without icon
  // Without a window no call can be scheduled, so when this first start fails, its retry waits for
  // OnWindowCreated below.
  ApplyDiscoverySetting();
  auto *window = new AgentAppWindow();
  if (!window->GetSafeHwnd()) {
    delete window;
    return TRUE;
  }
  m_pMainWnd = window;
  OnWindowCreated();
  return TRUE;
}

int AgentApp::ExitInstance() {
  if (started_) {
    Monitor_Shutdown();
    DiskSessions_Release();
  }
  if (instanceMutex_) CloseHandle(instanceMutex_);
  instanceMutex_ = nullptr;
  return CWinApp::ExitInstance();
}

int32_t AgentApp::ApplyDiscoverySetting() {
  bool valid = false;
  bool discover = Prefs_GetAppBooleanValue(kPrefDiscoverDisks, kDiskAgentPrefsDomain, &valid);
  if (valid && !discover) return StopDiskBrowsing() ? 1 : 0;
  return StartDiskBrowsing();
}

int32_t AgentApp::StartDiskBrowsing() {
  return BeginDiskBrowsing(false);
}

int32_t AgentApp::BeginDiskBrowsing(bool resumed) {
  if (diskBrowser_) return 0;
  if (visibleDisks_) KVDictionaryRemoveAllValues(visibleDisks_);
  int32_t err = DiskBrowser_Create(&diskBrowser_, DiskBrowserCallback, this);
  if (err) return err;
  // Start and stop both move the generation on: started as 1, stopped at 2 and started again as 3,
  // the browsing ignores a retry that still carries 1.
  browseGeneration_++;
  browseAttempts_ = 0;
  retryPending_ = false;
  browseLost_ = resumed;
  lostRetryDelay_.Reset();
  err = TryStartBrowser();
  if (err && ScheduleCallWindow()) ScheduleBrowseRetry();
  return err;
}

bool AgentApp::StopDiskBrowsing() {
  if (!diskBrowser_) return false;
  DiskBrowser_Delete(diskBrowser_);
  diskBrowser_ = nullptr;
  browseGeneration_++;  // retries still scheduled end at once
  browseStarted_ = false;
  browseLost_ = false;
  retryPending_ = false;
  return true;
}

void AgentApp::OnWindowCreated() {
  if (diskBrowser_ && !browseStarted_) ScheduleBrowseRetry();
  Monitor_FollowDaemon();
}

int32_t AgentApp::TryStartBrowser() {
  browseAttempts_++;
  int32_t err = DiskBrowser_Start(diskBrowser_, kDiskServiceType, kDiskBrowseFlags, nullptr);
  browseStarted_ = err == 0;
  if (browseStarted_) {
    browseLost_ = false;
    lostRetryDelay_.Reset();
  }
  return err;
}

void AgentApp::ScheduleBrowseRetry() {
  if (browseStarted_ || retryPending_) return;
  // Past the quick tries the daemon is waited for as after a lost browse.
  int32_t delay = kDiskBrowseRetrySeconds;
  // The first start counts as attempt 1. A failure with 1 to 29 attempts behind it waits one
  // second; the 30th failure and those after it take their waits from lostRetryDelay_.
  if (browseLost_ || browseAttempts_ >= kDiskBrowseAttempts) delay = static_cast<int32_t>(lostRetryDelay_.Next());
  retryPending_ =
      ScheduleCall(&AgentApp::RetryBrowse, reinterpret_cast<void *>(browseGeneration_), delay) == 0;
}

// The browser object is kept, and the retry starts it again. A question call still scheduled
// returns at once if the map is still empty by then.
void AgentApp::OnDiskBrowseFailed() {
  if (visibleDisks_) KVDictionaryRemoveAllValues(visibleDisks_);
  for (auto &[mac, question] : pendingQuestions_) ReleaseQuestion(&question);
  pendingQuestions_.clear();
  browseStarted_ = false;
  browseLost_ = true;
  ScheduleBrowseRetry();
}

void AgentApp::RetryBrowse(void *generation) {
  AgentApp *app = GetAgentApp();
  // A call from an earlier browsing leaves before it touches retryPending_, which by now may stand
  // for the newer browsing's own retry.
  if (!app || !app->diskBrowser_ || reinterpret_cast<uintptr_t>(generation) != app->browseGeneration_) return;
  app->retryPending_ = false;
  if (app->TryStartBrowser() != 0) app->ScheduleBrowseRetry();
}

// The caller must keep disk retained throughout, because starting to browse again empties
// visibleDisks_, which may hold the other reference. With nested dialogs, the call that really
// stopped the browser is the one that starts it again.
void AgentApp::RunConnectDialog(KVTypeRef disk, bool hostChanged) {
  ConnectContext context{disk, nullptr, nullptr, false, hostChanged};
  bool wasBrowsing = StopDiskBrowsing();
  dialogsShown_++;
  {
    ConnectDialog dialog(&context);
    dialog.DoModal();
  }
  dialogsShown_--;
  if (wasBrowsing) BeginDiskBrowsing(true);
  ConnectContext_Clear(&context);
  // The questions that waited for this dialog.
  if (!pendingQuestions_.empty()) ScheduleNextQuestion(0);
}

bool AgentApp::MustAskAbout(KVTypeRef disk, bool *hostChanged) {
  ConnectContext context{disk, nullptr, nullptr, false};
  ApplyDiskSettings(&context);
  bool ask = context.mustAsk;
  if (hostChanged) *hostChanged = context.hostChanged;
  ConnectContext_Clear(&context);
  return ask;
}

void AgentApp::HandleDiscoveredDisk(KVTypeRef disk) {
  if (!diskBrowser_ || !visibleDisks_ || !IsDiskOfferable(disk)) return;
  KVTypeRef mac = KVDictionaryGetValue(disk, KVSTR("waMA"));
  std::string macText;
  if (!mac || !DiskMACText(disk, &macText)) return;
  // Recorded before the decision, so a disk the user cancelled, or one that needs no question, is
  // still kept for the tray menu.
  KVDictionarySetValue(visibleDisks_, mac, disk);
  bool hostChanged = false;
  if (IsDiskCanceled(disk) || !MustAskAbout(disk, &hostChanged)) return;
  PendingQuestion question{KVRetain(disk), CopyDiskEntry(disk), hostChanged};
  auto pending = pendingQuestions_.find(macText);
  if (pending != pendingQuestions_.end()) {
    // Already asked for: the question shows the latest record.
    ReleaseQuestion(&pending->second);
    pending->second = question;
    return;
  }
  if (!ScheduleNextQuestion(0)) {
    ReleaseQuestion(&question);
    return;
  }
  pendingQuestions_.emplace(macText, question);
}

bool AgentApp::ScheduleNextQuestion(int32_t delaySeconds) {
  // A call already scheduled keeps its own delay: a request for 0 seconds does not bring forward
  // one that waits 1 second.
  if (!questionScheduled_)
    questionScheduled_ = ScheduleCall(&AgentApp::AskNextQuestion, nullptr, delaySeconds) == 0;
  return questionScheduled_;
}

void AgentApp::AskNextQuestion(void *) {
  AgentApp *app = GetAgentApp();
  if (!app) return;
  app->questionScheduled_ = false;
  // One question at a time: the dialog shown asks for the next when it closes.
  if (app->dialogsShown_ > 0 || app->pendingQuestions_.empty()) return;
  // The map is sorted, so the next question is the one with the lowest MAC text, not the oldest.
  // It stays in the map while it waits, so a newer announcement can still replace its record.
  auto first = app->pendingQuestions_.begin();
  // The disk's other announcements at hand resolve first, so that the
  // question shows (and OK saves) every address they answer from. A resolve
  // ends by its time-out at the latest.
  if (app->diskBrowser_ && DiskBrowser_IsResolving(app->diskBrowser_, first->second.disk) &&
      app->ScheduleNextQuestion(kQuestionWaitSeconds)) {
    return;
  }
  // The references move to this local copy, and the map entry goes before the dialog runs its
  // message loop, in which other handlers may change the map.
  PendingQuestion question = first->second;
  app->pendingQuestions_.erase(first);
  // The user may have cancelled the disk meanwhile, or saved a setting,
  // which is decided on afresh. What was decided on is not tried again.
  bool ask = !IsDiskCanceled(question.disk);
  KVOwned entry(CopyDiskEntry(question.disk));
  bool sameEntry = entry.get() == question.entry || KVEqual(entry.get(), question.entry);
  if (ask && !sameEntry) ask = MustAskAbout(question.disk, &question.hostChanged);
  if (ask) app->RunConnectDialog(question.disk, question.hostChanged);
  ReleaseQuestion(&question);
  // Needed when no dialog was shown; after one, RunConnectDialog has asked for the call already
  // and this changes nothing.
  if (!app->pendingQuestions_.empty()) app->ScheduleNextQuestion(0);
}

void AgentApp::ReleaseQuestion(PendingQuestion *question) {
  KVRelease(question->disk);
  if (question->entry) KVRelease(question->entry);
}

void AgentApp::ForgetDisk(KVTypeRef disk) {
  KVTypeRef mac = KVIsDictionary(disk) ? KVDictionaryGetValue(disk, KVSTR("waMA")) : nullptr;
  if (visibleDisks_ && mac) KVDictionaryRemoveValue(visibleDisks_, mac);
}

int DiskBrowserCallback(int event, KVTypeRef disk, void *) {
  AgentApp *app = GetAgentApp();
  switch (event) {
    case kDiskAdded:
      if (app) app->HandleDiscoveredDisk(disk);
      return 0;
    case kDiskRemoved:
      if (app) app->ForgetDisk(disk);
      return 0;
    case kDiskBrowseFailed:
      if (app) app->OnDiskBrowseFailed();
      return 0;
    default:
      return event - 1;
  }
}

KVStringRef DiskPasswordDescription() {
  CString text;
  text.LoadString(IDS_DISK_PASSWORD_DESCRIPTION);
  // The temporary UTF-8 text lives until the end of this statement, long enough for the new string
  // to be made from it.
  return KVStringCreateWithCString(nullptr, text.ToUtf8().c_str(), kKVStringEncodingUTF8);
}
