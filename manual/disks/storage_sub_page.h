// StorageSubPage: the disk list of the Disks section (sub-page 64, template
// 495): the station's disks and their partitions (MaSt) in a tree, the
// details of the selected one beside it in group box 1415, the editable
// name of the internal disk (IDNm), and the buttons of the disk maintenance
// tasks, whose progress shows under the tree. GUI thread only; diskList is
// replaced under diskListLock so that the archive dialog can copy it
// without waiting.
#pragma once

#include <cstdint>
#include <string>

#include "core/kv/kv_object.h"
#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"
#include "platform/sync/sync_critical_section.h"

class DiskArchiveDialog;

constexpr int32_t kStorageHelpTopic = 2108;
constexpr UINT IDC_DISK_TREE = 1414;
constexpr UINT IDC_DISK_DETAILS_GROUP = 1415;
constexpr UINT IDC_STORAGE_DESCRIPTION = 1416;
constexpr UINT IDC_DISCONNECT_ALL_USERS = 28736;
constexpr UINT IDC_DISK_ERASE = 28737;
constexpr UINT IDC_DISK_ARCHIVE = 28739;
// The string resource of the detail pane's label column width.
constexpr UINT IDS_DISK_LABEL_COLUMN_WIDTH = 112;

class StorageSubPage : public ConfigPage {
 public:
  StorageSubPage();
  ~StorageSubPage() override;
  StorageSubPage(const StorageSubPage &) = delete;
  StorageSubPage &operator=(const StorageSubPage &) = delete;

  BOOL OnInitDialog() override;
  // Ctrl held on a live station with an internal disk and an empty list
  // offers Erase; otherwise the name check runs (not while the section
  // rebuilds its tabs).
  BOOL OnSetActive() override;
  // The disk list cannot be left while a task runs.
  BOOL OnKillActive() override;
  // The internal disk's name must be a volume name: a name that is not is
  // corrected in the field, named in an alert, and refuses the page.
  bool Validate(bool reportErrors) override;
  // The name field stores itself on each edit.
  bool StoreSettings() override { return true; }
  // The tree is rebuilt only when MaSt changed, so the selection survives
  // refreshes that bring the same list.
  void PopulateControls(bool firstPopulation) override;
  int32_t GetHelpTopicId() override { return kStorageHelpTopic; }
  // sySt or MaSt read again on this page's session (extra) refills it.
  void OnSettingUpdated(uint32_t code, intptr_t extra) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) override;
  // The results of the task requests (1250-1253, 1256).
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  // Monitor events: the status of a running erase (deSt) or archive (daSt).
  void OnPropertyFetched(KVTypeRef event) override;

  // The details of the tree's selection in the group box, and under the
  // tree the unmount area of a live station without a running task.
  void ShowDetails();
  // The record of a tree item (a disk or a partition of diskList), or null.
  KVTypeRef RecordOfItem(HTREEITEM item) const;
  CTreeCtrl *Tree() const;

  // The maintenance tasks.
  void OnErase();
  void OnArchive();
  void OnDisconnectAllUsers();
  void OnCancelTask();
  void OnCancelDone();
  void OnTaskEvent(KVTypeRef event);
  // The progress area under the tree for taskStatus (its id names the task).
  void ShowTaskProgress();
  // After a rebuild that found a task running: its progress under the tree.
  void ShowRunningTaskProgress();
  // diskList was replaced (diskListLock held): an open archive dialog
  // refreshes its destinations.
  void OnDiskListReplaced();

  int32_t labelColumnWidth = 0;
  KVTypeRef diskList = nullptr;
  int canArchive = 0;
  int canErase = 0;
  CRITICAL_SECTION diskListLock;
  int forcedEraseOffer = 0;
  DiskArchiveDialog *archiveDialog = nullptr;
  KVTypeRef builtInDisk = nullptr;
  KVTypeRef taskStatus = nullptr;
  int taskInProgress = 0;

 private:
  // Replaces diskList with a copy of disks and fills the tree from it.
  void RebuildTree(KVTypeRef disks);
  // The internal disk's item: its first partition when it has one, whose
  // details hold the name field.
  HTREEITEM InternalDiskItem() const;
  void ShowDiskDetails(KVTypeRef disk, const CRect &group);
  void ShowPartitionDetails(KVTypeRef partition);
  void ShowMaintenanceButtons(const CRect &group);
  // A task was requested or runs: Erase and Archive wait for its end.
  bool MaintenanceBusy();
  void ShowUnmountArea();
  CRect GroupRect();
  // A task ended: the sections come back and the unmount area returns.
  void FinishTask();
  // A station without the event monitor reports no task events: its status
  // is polled, and the task ends once the status no longer lists TaIP.
  void WatchTaskWithoutMonitor();
  void OnPolledStatus();
  // The progress area's bar and text moved to start at left, the tree's
  // left edge.
  void AlignProgressWithTree(int32_t left);

  // MaSt as the station sent it for the tree shown: diskList carries the
  // partitions' builtin flags and so never equals a new MaSt.
  KVTypeRef shownDiskList_ = nullptr;
  // Set while the page fills controls, whose changes are not the user's.
  bool filling_ = false;
  // Set while the name check shows the page, whose activation would check
  // the name again.
  bool checkingName_ = false;
  // The task whose progress shows (EraI, ArcI), 0 for none.
  uint32_t runningTask_ = 0;
  bool watchingStatus_ = false;
  // The name an erase gives the internal disk, pending until the station
  // accepts the erase.
  std::string pendingDiskName_;
};
