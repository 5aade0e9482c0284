// AgentApp: the application object of WDAgent. Its start-up makes the agent
// a single instance (a second start ends silently), seeds the random
// numbers, starts the base-station monitor and, unless the user turned it
// off, the discovery of shared disks, and creates the hidden AgentAppWindow.
//
// Disk discovery: the browser reports disks on the GUI thread; each disk
// that may be offered is kept among the visible disks (the tray menu's
// items) and decided on. A question to the user runs later, from a
// scheduled call, never inside the browser's own callback, and once no
// other announcement of the disk is still resolving. A browser that
// fails to start is tried again once a second, 30 attempts in all, from
// scheduled calls that begin once the window exists. A browse that stops on
// its own (the DNS-SD daemon went away) empties the visible disks, drops
// the questions not yet asked, and is started again, after waits that grow
// (BrowseRetryDelay), until the daemon answers; so is browsing that fails
// to start again after a dialog. Stopping discovery ends the retries. GUI
// thread only, except where noted.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "agent/disks/disk_browser.h"
#include "core/dnssd/browse_retry_delay.h"
#include "core/kv/kv.h"
#include "platform/ui/ui.h"

inline constexpr char16_t kAgentInstanceMutexName[] =
    u"com.corva.wendock.diskagent-C61D0B57-8E2A-4f93-B7D5-2A9E81C06F4D";

constexpr int kDiskBrowseAttempts = 30;
constexpr int32_t kDiskBrowseRetrySeconds = 1;

class AgentApp : public CWinApp {
 public:
  AgentApp();
  ~AgentApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  // Follows the `discover` preference: stops discovery when it is false,
  // starts it otherwise (missing, true, not a boolean).
  virtual int32_t ApplyDiscoverySetting();
  virtual bool IsDiskBrowsing() const { return diskBrowser_ != nullptr; }
  // 0 at once when browsing; else the result of the first start (the
  // browser is kept when it failed, and tried again later).
  virtual int32_t StartDiskBrowsing();
  // False when there was no browser.
  virtual bool StopDiskBrowsing();
  // Asks the user about disk with the connect dialog, discovery stopped
  // meanwhile (and started again when it was running). hostChanged: the
  // disk answers from another host than its saved credentials' one.
  virtual void RunConnectDialog(KVTypeRef disk, bool hostChanged = false);

  // The disks shown in the tray menu: waMA -> disk record. Null when it
  // could not be made.
  KVDictionaryRef VisibleDisks() const { return visibleDisks_; }
  // The disk browser's events (DiskBrowserCallback).
  void HandleDiscoveredDisk(KVTypeRef disk);
  void ForgetDisk(KVTypeRef disk);
  void OnDiskBrowseFailed();
  // The window exists: failed browser starts are tried again from now on.
  void OnWindowCreated();

 private:
  // StartDiskBrowsing; resumed: browsing paused for a dialog, whose failed
  // starts (the daemon went away meanwhile) are tried as a lost browse's.
  int32_t BeginDiskBrowsing(bool resumed);
  int32_t TryStartBrowser();
  void ScheduleBrowseRetry();
  static void RetryBrowse(void *generation);
  static void AskNextQuestion(void *);
  // Has AskNextQuestion called after delaySeconds unless a call is
  // scheduled already; false when none is.
  bool ScheduleNextQuestion(int32_t delaySeconds);
  // Decides on disk; true when the user must be asked (hostChanged: because
  // it answers from another host).
  static bool MustAskAbout(KVTypeRef disk, bool *hostChanged = nullptr);

  HANDLE instanceMutex_ = nullptr;
  DiskBrowser *diskBrowser_ = nullptr;
  KVDictionaryRef visibleDisks_ = nullptr;
  // Failed starts: the attempts made and the browsing they belong to.
  int browseAttempts_ = 0;
  bool browseStarted_ = false;
  // The running browse stopped on its own, browsing paused for a dialog
  // did not start again, or the quick tries of a first start are spent:
  // retried without a limit.
  bool browseLost_ = false;
  BrowseRetryDelay lostRetryDelay_;
  uintptr_t browseGeneration_ = 0;
  bool retryPending_ = false;
  // A question decided on and not yet asked: the disk's latest record and
  // its saved entry then (null: none), both retained.
  struct PendingQuestion {
    KVTypeRef disk;
    KVTypeRef entry;
    bool hostChanged;
  };
  static void ReleaseQuestion(PendingQuestion *question);
  // Disks whose question is scheduled, one per MAC text.
  std::map<std::string, PendingQuestion> pendingQuestions_;
  bool questionScheduled_ = false;
  // Connect dialogs shown: questions wait until none is.
  int dialogsShown_ = 0;
  bool started_ = false;
};

AgentApp *GetAgentApp();

// The browser's callback: event 0 -> HandleDiscoveredDisk, event 1 -> the
// disk leaves the visible disks, event 2 -> OnDiskBrowseFailed; any other
// event returns event - 1.
int DiskBrowserCallback(int event, KVTypeRef disk, void *context);

// A new string: the description under which disk passwords are stored.
KVStringRef DiskPasswordDescription();
