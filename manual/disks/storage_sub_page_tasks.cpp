// The disk list's maintenance tasks: erase, archive, disconnecting all
// users, cancelling the running task, the station's progress reports and
// the results.
#include <string>

#include "app/alerts/alerts.h"
#include "app/controls/control_access.h"
#include "app/display/product_names.h"
#include "app/layout/layout_compound_ids.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_string.h"
#include "manual/disks/disk_archive_dialog.h"
#include "manual/disks/disk_maintenance_dialogs.h"
#include "app/disks/disk_record_texts.h"
#include "manual/disks/disk_task_results.h"
#include "manual/disks/storage_sub_page.h"
#include "manual/sheet/manual_config_sheet.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_messages.h"
#include "station/session/session_program_changes.h"
#include "station/validation/problem_lists.h"

namespace {

using four_char_codes::C;

// The alert of a failed "Disconnect All Users".
constexpr UINT IDS_DISCONNECT_FAILED = 134;
constexpr int32_t kProgressBelowTree = 16;
// Without the event monitor a running task is watched through the status.
constexpr int64_t kTaskStatusPollSeconds = 5;

// The message the station shows the disk's users: key's text and the
// notice that they will be disconnected. Its "%s" is the station's to fill.
std::string UsersMessage(const char *key) {
  // The two texts go in as arguments and not as the format, so a "%s" inside them stays in the
  // result.
  return FormatLocalized(u"%s %s", GeneralText(key).GetString(), GeneralText("WillBeDisconnectedMessage").GetString())
      .ToUtf8();
}

// The non-empty dictionary under code in event, or null.
KVTypeRef NonEmptyDictionary(KVTypeRef event, uint32_t code) {
  KVTypeRef dictionary = nullptr;
  if (KVExtractFormatted(event, &dictionary, "%kC:KVDictionary", code) != 0) return nullptr;
  // An empty dictionary is treated like a missing one, so OnTaskEvent ignores an event that
  // carries only that.
  return KVDictionaryGetCount(dictionary) > 0 ? dictionary : nullptr;
}

// The status word of a status dictionary; empty when there is none.
std::string StatusWord(KVTypeRef status) {
  char *word = nullptr;
  if (KVExtractFormatted(status, &word, "status:utf8") != 0 || !word) return std::string();
  std::string text(word);
  // The extracted text is this function's to free, so it is copied into the string first.
  free(word);
  return text;
}

// A number of a status dictionary, 0 when absent.
int32_t StatusNumber(KVTypeRef status, const char *format) {
  // The format names both key and type, as in "id:int". A reported 0 and a missing number look the
  // same to callers.
  int32_t value = 0;
  if (KVExtractFormatted(status, &value, format) != 0) return 0;
  return value;
}

// The status dictionary of the task the station's settings show running.
KVTypeRef RunningStatus(BaseStationConfigWin *session, uint32_t *task) {
  struct Candidate {
    uint32_t code;
    const char *finished;
    uint32_t task;
  };
  // The erase is looked at before the archive. If deSt says "prepareComplete" and daSt holds a
  // word other than "archiveComplete", the archive's status is returned; task is written only when
  // a status is found.
  for (const Candidate &candidate : {Candidate{C("deSt"), "prepareComplete", C("EraI")},
                                     Candidate{C("daSt"), "archiveComplete", C("ArcI")}}) {
    KVTypeRef status = session->GetValue(candidate.code);
    if (!KVIsDictionary(status) || KVDictionaryGetCount(status) == 0) continue;
    std::string word = StatusWord(status);
    if (word.empty() || word == candidate.finished) continue;
    *task = candidate.task;
    return status;
  }
  return nullptr;
}

}  // namespace

void StorageSubPage::OnErase() {
  ManualConfigSheet *sheet = FindManualConfigSheet();
  if (!sheet || !session) return;
  KVOwned record;
  KVTypeRef uuid = nullptr;
  // The record is copied because the dialogs below run their own message loops, in which a refresh
  // can replace diskList and free the original. uuid points into the copy and lives as long as it
  // does. With nothing selected, both stay null.
  if (KVTypeRef selected = RecordOfItem(Tree() ? Tree()->GetSelectedItem() : nullptr)) {
    record.reset(KVCreateDeepCopy(nullptr, selected));
    uuid = KVDictionaryGetValue(record.get(), KVSTR("uuid"));
  }
  DiskEraseDialog eraseDialog(this);
  if (eraseDialog.DoModal() != IDOK) return;
  DiskEraseConfirmDialog confirmDialog(session, record.get(), eraseDialog.method != DiskEraseDialog::kQuickErase);
  if (confirmDialog.DoModal() != IDOK) return;

  // The new name becomes the pending edit of IDNm only once the station
  // accepted the erase.
  std::string name = eraseDialog.volumeName.ToUtf8();
  KVOwned request;
  if (KVCreateFormatted(nullptr, request.out(), "{method=%ivolumeName=%suuid=%Omessage=%s}", eraseDialog.method,
                        name.c_str(), uuid, UsersMessage("EraseDiskMessage").c_str()) != 0) {
    return;
  }
  // Up to here nothing on the page has changed, so a request that cannot be sent needs no undoing.
  // The station's answer arrives in WindowProc as WM_WD_DISK_ERASE_STARTED.
  if (session->EraseDiskAsync(GetSafeHwnd(), request.get()) != 0) return;
  pendingDiskName_ = name;
  sheet->BeginMaintenanceTask(C("EraI"));
  ShowDetails();
  WatchTaskWithoutMonitor();
}

// Does nothing on a station with AMon, whose events reach OnTaskEvent. watchingStatus_ keeps it to
// one poll request per task, although both a task's start and a refill call it; FinishTask removes
// the request.
void StorageSubPage::WatchTaskWithoutMonitor() {
  if (watchingStatus_ || !session || session->HasCapability(C("AMon")) || !GetSafeHwnd()) return;
  watchingStatus_ = true;
  session->AddPollRequest(C("bsSS"), m_hWnd, kTaskStatusPollSeconds);
}

void StorageSubPage::OnPolledStatus() {
  // A status message that arrives after FinishTask is ignored here, so it cannot end a later task.
  if (!watchingStatus_ || !session) return;
  KVTypeRef problems = nullptr;
  // The task goes on only while TaIP is listed. A status without a problems array ends it just
  // like one without TaIP.
  if (KVExtractFormatted(session->GetValue(C("sySt")), &problems, "problems:KVArray") == 0 &&
      Settings_FindProblem(problems, C("TaIP")) >= 0) {
    return;
  }
  // The station reported no result: the task just ends.
  FinishTask();
}

void StorageSubPage::OnArchive() {
  ManualConfigSheet *sheet = FindManualConfigSheet();
  if (!sheet || !session) return;
  DiskArchiveDialog archiveChoice(this);
  // Points to a local dialog, and only while DoModal runs, so that OnDiskListReplaced can refresh
  // it. It must be null again before the dialog goes out of scope.
  archiveDialog = &archiveChoice;
  const INT_PTR answer = archiveChoice.DoModal();
  archiveDialog = nullptr;
  if (answer != IDOK || !builtInDisk) return;
  // Taken after the first dialog, during which builtInDisk may have been replaced, and copied
  // because the confirmation runs a message loop too. source and sourceUUID below point into this
  // copy.
  KVOwned internalDisk(KVCreateDeepCopy(nullptr, builtInDisk));
  DiskArchiveConfirmDialog confirmDialog(session, internalDisk.get());
  if (confirmDialog.DoModal() != IDOK) return;

  KVTypeRef source = nullptr;
  if (!archiveChoice.destination ||
      KVExtractFormatted(internalDisk.get(), &source, "partitions.[0]:KVDictionary") != 0) {
    return;
  }
  KVTypeRef sourceUUID = KVDictionaryGetValue(source, KVSTR("uuid"));
  CString sourceName = DiskRecordText(source, "name");
  if (!sourceUUID || sourceName.IsEmpty()) return;
  // A partition named "Data" and the text "Archive" give "Data Archive".
  std::string archiveName =
      FormatLocalized(u"%s %s", sourceName.GetString(), GeneralText("Archive").GetString()).ToUtf8();
  KVOwned request;
  if (KVCreateFormatted(nullptr, request.out(), "{srcUUID=%OdstUUID=%OarchiveName=%smessage=%s}", sourceUUID,
                        archiveChoice.destination, archiveName.c_str(),
                        UsersMessage("ArchiveDiskMessage").c_str()) != 0) {
    return;
  }
  if (session->ArchiveDiskAsync(GetSafeHwnd(), request.get()) != 0) return;
  sheet->BeginMaintenanceTask(C("ArcI"));
  ShowDetails();
  WatchTaskWithoutMonitor();
}

void StorageSubPage::OnDisconnectAllUsers() {
  if (!session) return;
  std::string explain;
  LocalizedStringWithProductName(session, kGeneralTextsTable, CString("DisconnectAllUsersExplain"), &explain);
  CString text = FormatLocalized(u"%s\n\n%s", CString(explain.c_str()).GetString(),
                                 GeneralText("DisconnectAllUsersAreYouSure").GetString());
  if (AlertWithButtons(GeneralText("Disconnect"), text, CString(), GeneralText("Disconnect"), true, true) != IDOK) {
    return;
  }
  KVOwned message(KVStringCreateWithCString(nullptr, GeneralText("DisconnectMessage").ToUtf8().c_str(),
                                            kKVStringEncodingUTF8));
  // The outcome comes back to WindowProc: success passes silently, a failure shows an alert.
  if (message.get()) session->DisconnectDiskUsersAsync(message.get(), GetSafeHwnd());
}

void StorageSubPage::OnCancelTask() {
  // Disabled before the request goes out, so a second click cannot send another; OnCancelDone
  // enables it again.
  if (CWnd *cancel = GetDlgItem(kDiskTaskCancelId)) cancel->EnableWindow(FALSE);
  // The id is the task's code, which OnTaskEvent or ShowRunningTaskProgress added to the status
  // copy. It is 0 when there is no status, and then no request is sent.
  int32_t task = StatusNumber(taskStatus, "id:int");
  if (task != 0 && session) session->CancelDiskOperationAsync(GetSafeHwnd(), static_cast<uint32_t>(task));
}

void StorageSubPage::OnCancelDone() {
  int32_t task = StatusNumber(taskStatus, "id:int");
  // If the task ended in the meantime, FinishTask has dropped the status and there is no progress
  // left to show. Otherwise the task still counts as running; its end comes from an event or the
  // poll.
  if (task == 0) return;
  if (CWnd *cancel = GetDlgItem(kDiskTaskCancelId)) cancel->EnableWindow(TRUE);
  ShowTaskProgress();
}

void StorageSubPage::ShowTaskProgress() {
  CTreeCtrl *tree = Tree();
  if (!tree || !runningTask_) return;
  CRect treeRect;
  tree->GetWindowRect(&treeRect);
  ScreenToClient(&treeRect);
  // The layout's cursor is shared with the page's other controls, so it is moved for this area and
  // put back afterwards. A tree ending at 400 puts the progress at 416.
  int32_t savedY = layoutManager.SetCursorY(treeRect.bottom + kProgressBelowTree);
  int32_t savedX = layoutManager.SetCursorX(treeRect.left);
  layoutManager.ShowDiskTaskProgress(taskStatus, runningTask_);
  layoutManager.SetCursorY(savedY);
  layoutManager.SetCursorX(savedX);
  AlignProgressWithTree(treeRect.left);
}

void StorageSubPage::AlignProgressWithTree(int32_t left) {
  // The layout centres the area on the page, and its text again with each
  // report: both are moved to start where the tree starts.
  CWnd *bar = GetDlgItem(kDiskTaskProgressId);
  if (!bar) return;
  // The bar and the Cancel button move by the same distance and so keep their spacing. With the
  // tree at 20 and the bar at 120, dx is -100; once aligned, dx is 0 and a repeated call leaves
  // them in place.
  const int32_t dx = left - ControlRectInParent(bar).left;
  OffsetControl(this, kDiskTaskProgressId, dx, 0);
  OffsetControl(this, kDiskTaskCancelId, dx, 0);
  if (CWnd *text = layoutManager.FindTextBlock(kDiskTaskStatusTextName, false)) {
    CRect place = ControlRectInParent(text);
    text->MoveWindow(left, place.top, place.Width(), place.Height());
  }
}

void StorageSubPage::ShowRunningTaskProgress() {
  if (!session) return;
  uint32_t task = 0;
  KVTypeRef status = RunningStatus(session, &task);
  if (!status) {
    // A task that was requested but has no status yet is known only to the sheet. Its code is
    // taken over, and nothing is drawn until a status arrives.
    ManualConfigSheet *sheet = FindManualConfigSheet();
    if (sheet && sheet->maintenanceRunning()) runningTask_ = sheet->maintenanceTask();
    return;
  }
  runningTask_ = task;
  // A status from a monitor event is newer than the one read with the
  // settings. The copy names its task for Cancel, as an event's does.
  if (!taskStatus) {
    // The owner frees the copy if the id cannot be added; release hands it to taskStatus, which
    // FinishTask or the next event frees.
    KVOwned copy(KVCreateDeepCopy(nullptr, status));
    if (!copy.get() || KVAppendFormatted(nullptr, copy.get(), "id=%i", static_cast<int>(task)) != 0) return;
    taskStatus = copy.release();
  }
  ShowTaskProgress();
}

void StorageSubPage::OnPropertyFetched(KVTypeRef event) { OnTaskEvent(event); }

void StorageSubPage::OnTaskEvent(KVTypeRef event) {
  uint32_t task = C("EraI");
  // An event that carries both dictionaries is handled as an erase.
  KVTypeRef status = NonEmptyDictionary(event, C("deSt"));
  if (!status) {
    task = C("ArcI");
    status = NonEmptyDictionary(event, C("daSt"));
  }
  if (!status) return;
  // Remembered before the flag is raised, because only the first event of a task needs the full
  // ShowDetails; later ones just update the progress.
  bool started = !taskInProgress;
  taskInProgress = 1;
  // The new status is completed before the old one is released, so a failed copy leaves taskStatus
  // usable.
  KVOwned copy(KVCreateDeepCopy(nullptr, status));
  if (!copy.get() || KVAppendFormatted(nullptr, copy.get(), "id=%i", static_cast<int>(task)) != 0) return;
  if (taskStatus) KVRelease(taskStatus);
  taskStatus = copy.release();
  runningTask_ = task;
  PopulateControls(false);
  // The progress area takes the unmount area's place.
  if (started)
    ShowDetails();
  else
    ShowTaskProgress();

  std::string word = StatusWord(taskStatus);
  int32_t error = 0;
  if (task == C("EraI")) {
    // Other words are mere progress: the area was updated above and the task goes on.
    if (word != "prepareComplete") return;
    int32_t prepareError = StatusNumber(taskStatus, "prepareError:int");
    // The prepare step's error comes first: prepareError -3 with eraseError -5 gives -3, while
    // prepareError 0 gives -5. A missing number reads as 0.
    error = prepareError != 0 ? prepareError : StatusNumber(taskStatus, "eraseError:int");
  } else {
    // An archive ends here only when archiveError is present as well as the final word.
    if (word != "archiveComplete" || KVExtractFormatted(taskStatus, &error, "archiveError:int") != 0) return;
  }
  // error was read out before this, since FinishTask frees the status it came from. The page is
  // back to normal before the result is shown.
  FinishTask();
  if (task == C("EraI")) {
    ShowEraseResult(error);
  } else {
    ShowArchiveResult(error);
  }
}

// The common end of a task, reached from an event, from the poll or from a refused request. The
// page's own state is cleared before ShowDetails, which draws the unmount area only when no task
// runs.
void StorageSubPage::FinishTask() {
  taskInProgress = 0;
  runningTask_ = 0;
  // The next task found running shows its own status.
  if (taskStatus) KVRelease(taskStatus);
  taskStatus = nullptr;
  if (watchingStatus_ && session) session->RemovePollRequest(C("bsSS"), m_hWnd);
  watchingStatus_ = false;
  if (ManualConfigSheet *sheet = FindManualConfigSheet()) sheet->EndMaintenanceTask();
  ShowDetails();
}

LRESULT StorageSubPage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_WD_DISK_ERASE_STARTED:
    case WM_WD_DISK_ARCHIVE_STARTED: {
      auto result = static_cast<int32_t>(lParam);
      bool erase = message == WM_WD_DISK_ERASE_STARTED;
      // 0 means only that the station accepted the task, so the page stays busy until an event or
      // the poll ends it. Any other result means that it never started: the pending name is
      // dropped and FinishTask undoes BeginMaintenanceTask.
      if (result == 0) {
        if (erase && session && !pendingDiskName_.empty()) {
          // The station names the disk as it erases it: the pending name
          // follows it and is no edit left to write.
          SessionProgramChanges own(session);
          session->SetString(C("IDNm"), pendingDiskName_.c_str());
        }
        pendingDiskName_.clear();
        return 0;
      }
      pendingDiskName_.clear();
      FinishTask();
      if (erase) {
        ShowEraseResult(result);
      } else {
        ShowArchiveResult(result);
      }
      return 0;
    }
    case WM_WD_DISK_CANCEL_DONE: OnCancelDone(); return 0;
    case WM_WD_STATUS_READY: OnPolledStatus(); return 0;
    case WM_WD_DISK_CANCEL_FAILED:
    case WM_WD_DISK_DISCONNECT_DONE: return 0;
    case WM_WD_DISK_DISCONNECT_FAILED:
      // This message has its error in wParam, not in lParam like the two above. The cast through
      // intptr_t keeps the sign, so -5 arrives as -5.
      AlertForError(IDS_DISCONNECT_FAILED, static_cast<int32_t>(static_cast<intptr_t>(wParam)), false);
      return 0;
    default: return ConfigPage::WindowProc(message, wParam, lParam);
  }
}

void StorageSubPage::OnDiskListReplaced() {
  // archiveDialog is set only while OnArchive waits in DoModal. RebuildTree calls this with
  // diskListLock held, which the same thread may enter again.
  if (archiveDialog) archiveDialog->RefreshDestinations();
}
