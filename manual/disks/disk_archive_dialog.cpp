/*
 * Lets the user choose the partition to which the internal disk is archived. The popup is filled
 * from a private copy of the disk list, when the dialog opens and again each time the popup drops
 * down. A choosable item owns a copy of its partition's uuid, while items without data only
 * explain why they cannot be used. The selected uuid is copied once more into destination, which
 * therefore outlives the items, and OK is enabled only while it is set. Items must be released
 * before the combo is emptied or destroyed.
 */
#include "manual/disks/disk_archive_dialog.h"

#include "app/controls/combo_helpers.h"
#include "app/controls/control_access.h"
#include "app/layout/layout_manager.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_scalars.h"
#include "core/kv/kv_string.h"
#include "manual/disks/disk_maintenance_dialogs.h"
#include "app/disks/disk_record_texts.h"
#include "manual/disks/storage_sub_page.h"
#include "platform/sync/sync_critical_section.h"

namespace {

constexpr int32_t kBesideIcon = 12;
constexpr int32_t kBelowText = 12;
constexpr char kPopup[] = "ArchiveTo";
constexpr char kNoDestination[] = "DiskArchiveNoDestDescription";

KVTypeRef ItemRecord(CWnd *dialog, int index) {
  auto *popup = static_cast<CComboBox *>(dialog->GetDlgItem(IDC_DISK_TASK_POPUP));
  DWORD_PTR data = popup ? popup->GetItemData(index) : 0;
  // CB_ERR marks a failed query and must not be taken for a pointer. Items that only explain
  // something carry 0 and give null too.
  return data == static_cast<DWORD_PTR>(CB_ERR) ? nullptr : reinterpret_cast<KVTypeRef>(data);
}

// The item owning a copy of wanted; with wanted null, the first item that
// owns anything. -1 when there is none.
int FindDestination(CWnd *dialog, KVTypeRef wanted) {
  for (int i = 0; i < GetComboCount(dialog, IDC_DISK_TASK_POPUP); ++i) {
    KVTypeRef uuid = ItemRecord(dialog, i);
    // Compares contents rather than pointers, because each refresh gives the items new copies.
    if (uuid && (!wanted || KVEqual(uuid, wanted))) return i;
  }
  return -1;
}

// A number of record under key: 0 when missing, false when not a number.
bool Megabytes(KVTypeRef record, const char *key, int64_t *out) {
  KVOwned name(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
  KVTypeRef value = name.get() ? KVDictionaryGetValue(record, name.get()) : nullptr;
  *out = 0;
  // A missing key is accepted as 0, so a partition without sizeFree is listed as too small,
  // whereas a value of another type makes the caller stop.
  return !value || (KVIsNumber(value) && KVNumberGetValue(value, kKVNumberSInt64Type, out));
}

// The data of the internal disk's first partition, in megabytes.
bool SpaceToArchive(KVTypeRef disks, int64_t *required) {
  for (int32_t i = 0; i < KVArrayGetCount(disks); ++i) {
    KVTypeRef disk = KVArrayGetValueAtIndex(disks, i);
    // The first disk marked builtin decides: if it has no readable first partition the result is
    // false, and later disks are not tried.
    if (!DiskRecordFlag(disk, "builtin")) continue;
    KVTypeRef partition = nullptr;
    return KVExtractFormatted(disk, &partition, "partitions.[0]:KVDictionary") == 0 &&
           KVExtractFormatted(partition, required, "sizeUsed:int64") == 0;
  }
  return false;
}

}  // namespace

BEGIN_MESSAGE_MAP(DiskArchiveDialog, LayoutManagerDialog)
  ON_CBN_SELCHANGE(IDC_DISK_TASK_POPUP, OnDestinationChanged)
  ON_CBN_DROPDOWN(IDC_DISK_TASK_POPUP, RefreshDestinations)
  ON_WM_DESTROY()
END_MESSAGE_MAP()

DiskArchiveDialog::DiskArchiveDialog(StorageSubPage *diskList) : LayoutManagerDialog(diskList), diskList_(diskList) {}

DiskArchiveDialog::~DiskArchiveDialog() {
  // Only the chosen copy is released here; the items' copies went when the window was closed.
  if (destination) KVRelease(destination);
}

BOOL DiskArchiveDialog::OnInitDialog() {
  LayoutManagerDialog::OnInitDialog();
  WDLayoutManager *layout = Layout();
  if (!layout) return FALSE;
  CString title;
  title.LoadString(IDS_ARCHIVE_DISK_TITLE);
  SetWindowText(title);
  CString prompt = FormatLocalized(u"%s\r\n%s", GeneralText("ArchiveAreYouSure").GetString(),
                                   GeneralText("ArchiveExplain").GetString());
  layout->AddTextBlockAt("ArchiveAreYouSure", prompt, DiskDialogIconRight(this) + kBesideIcon, 0, false, false,
                         false);
  layout->AddVerticalSpace(kBelowText);
  layout->SetCursorX(kLayoutDialogColumnX);
  layout->SetColumnWidth(kLayoutDialogColumnWidth);
  layout->AddLabeledPopup(kPopup, GeneralText(kPopup), true, nullptr, static_cast<int32_t>(IDC_DISK_TASK_POPUP),
                          false);
  RefreshDestinations();
  // A list that could not be read leaves the popup empty.
  if (!laidOut_) {
    // Reached only if the refresh returned early without laying anything out. The title, size and
    // OK button still have to be set, and OK is disabled for want of a selection.
    LayOut(true);
    OnDestinationChanged();
  }
  return TRUE;
}

void DiskArchiveDialog::RefreshDestinations() {
  if (!GetSafeHwnd() || !GetDlgItem(IDC_DISK_TASK_POPUP) || !diskList_) return;
  // The chosen uuid is copied because ReleaseItems frees the one its item owns, and it is needed
  // afterwards to find the same partition again.
  KVOwned previous;
  if (KVTypeRef chosen = reinterpret_cast<KVTypeRef>(GetComboSelectionData(this, IDC_DISK_TASK_POPUP))) {
    previous.reset(KVCreateDeepCopy(nullptr, chosen));
  }
  const int countBefore = GetComboCount(this, IDC_DISK_TASK_POPUP);
  // The list is being replaced: the refresh that follows the change comes.
  if (!TryEnterCriticalSection(&diskList_->diskListLock)) return;
  // Copied under the lock so that the list may be replaced while the popup is filled; the lock is
  // held for the copy alone.
  KVOwned disks(diskList_->diskList ? KVCreateDeepCopy(nullptr, diskList_->diskList) : nullptr);
  LeaveCriticalSection(&diskList_->diskListLock);
  // Nothing has been released yet, so a failed copy leaves the old items and selection in place.
  if (!disks.get()) return;

  ReleaseItems();
  const int choosable = AddDestinations(disks.get());
  int selection = -1;
  if (choosable > 0) {
    // The earlier destination is kept if it is still choosable; otherwise the first choosable item
    // is selected.
    if (previous.get()) selection = FindDestination(this, previous.get());
    if (selection < 0) selection = FindDestination(this, nullptr);
  } else {
    // Items that could only explain themselves are dropped, and a single line without data takes
    // their place, which leaves destination null.
    ReleaseItems();
    selection = AddComboItem(this, IDC_DISK_TASK_POPUP, GeneralText("DiskArchiveNoDestPartitions"), 0, -1);
  }
  SetComboSelection(this, IDC_DISK_TASK_POPUP, selection);
  // Lays out again only if the number of items or the existence of a choice changed. Three items
  // before and after with a choice both times need nothing; on the first filling the count rises
  // from 0, so the layout is done.
  if (GetComboCount(this, IDC_DISK_TASK_POPUP) != countBefore || (choosable > 0) != (previous.get() != nullptr)) {
    LayOut(choosable > 0);
  }
  // Selecting an item from code sends no CBN_SELCHANGE, so destination and the OK button are
  // updated by hand.
  OnDestinationChanged();
}

// Adds an item for each partition outside the internal disk and returns how many can be chosen. A
// malformed record ends the filling early: the items added so far stay, and the count returned
// covers them.
int DiskArchiveDialog::AddDestinations(KVTypeRef disks) {
  int64_t required = 0;
  // With fewer than two disks there is nowhere to archive to, and without the space required no
  // partition can be judged.
  if (KVArrayGetCount(disks) < 2 || !SpaceToArchive(disks, &required)) return 0;
  int choosable = 0;
  bool internalSkipped = false;
  for (int32_t i = 0; i < KVArrayGetCount(disks); ++i) {
    KVTypeRef disk = KVArrayGetValueAtIndex(disks, i);
    if (!KVIsDictionary(disk)) return choosable;
    // Only the first disk marked builtin is left out, the same one that SpaceToArchive measured.
    if (!internalSkipped && DiskRecordFlag(disk, "builtin")) {
      internalSkipped = true;
      continue;
    }
    // A missing entry means not locked; one that is not a boolean ends the filling.
    KVTypeRef lockedValue = KVDictionaryGetValue(disk, KVSTR("locked"));
    if (lockedValue && !KVIsBoolean(lockedValue)) return choosable;
    const bool locked = lockedValue && KVBooleanGetValue(lockedValue);
    KVTypeRef partitions = nullptr;
    // A disk without a partition array is passed over, and the disks after it are still listed.
    if (KVExtractFormatted(disk, &partitions, "partitions:KVArray") != 0) continue;
    for (int32_t j = 0; j < KVArrayGetCount(partitions); ++j) {
      KVTypeRef partition = KVArrayGetValueAtIndex(partitions, j);
      int64_t freeMegabytes = 0;
      if (!KVIsDictionary(partition) || !Megabytes(partition, "sizeFree", &freeMegabytes)) return choosable;
      CString name = KVDictionaryGetValue(partition, KVSTR("info")) ? DiskRecordText(partition, "info")
                                                                    : DiskRecordText(partition, "name");
      CString freeText;
      DiskMegabytesText(partition, "sizeFree", &freeText);
      // Compared without adding to the station's number, which may be the
      // largest there is.
      const bool roomy = freeMegabytes > required && freeMegabytes - required > kArchiveSpareMegabytes;
      // Stays null for a locked or too small partition. The null data is what keeps such an item
      // from becoming the destination.
      KVTypeRef uuid = nullptr;
      CString text;
      if (locked) {
        text = FormatLocalized(GeneralText("DiskArchiveNameDiskIsLocked").GetString(), name.GetString());
      } else if (!roomy) {
        // The spare space has to be exceeded, not just reached. With 500 required and 700 free,
        // the difference of 200 must be greater than kArchiveSpareMegabytes.
        text = FormatLocalized(GeneralText("DiskArchiveNameFreeSpaceInsufficientSpace").GetString(),
                               name.GetString(), freeText.GetString());
      } else {
        KVTypeRef own = KVDictionaryGetValue(partition, KVSTR("uuid"));
        // The item needs a copy of its own because the disk list passed in is released when the
        // refresh ends.
        if (!own || !(uuid = KVCreateDeepCopy(nullptr, own))) return choosable;
        text = FormatLocalized(GeneralText("DiskArchiveNameFreeSpaceFormat").GetString(), name.GetString(),
                               freeText.GetString());
      }
      if (AddComboItem(this, IDC_DISK_TASK_POPUP, text, reinterpret_cast<DWORD_PTR>(uuid), -1) < 0) {
        // No item took the copy over, so it must be released here.
        if (uuid) KVRelease(uuid);
        return choosable;
      }
      if (uuid) ++choosable;
    }
  }
  return choosable;
}

void DiskArchiveDialog::LayOut(bool anyChoosable) {
  WDLayoutManager *layout = Layout();
  if (!layout) return;
  laidOut_ = true;
  // Cuts the layout back to the popup, so that repeated calls do not pile up the explanation below
  // it.
  layout->TruncateLayout(kPopup, false);
  if (!anyChoosable) {
    layout->AddTextBlockAt(kNoDestination, GeneralText(kNoDestination), DiskDialogIconRight(this) + kBesideIcon,
                           0, false, false, false);
    layout->AddVerticalSpace(kBelowText);
  }
  TitleDiskDialogOK(this, "Archive");
  FitDialogToLayout();
}

void DiskArchiveDialog::OnDestinationChanged() {
  // The old copy is released before a new one is taken. An item without data, or no selection,
  // leaves destination null and OK disabled.
  if (destination) KVRelease(destination);
  destination = nullptr;
  if (KVTypeRef chosen = reinterpret_cast<KVTypeRef>(GetComboSelectionData(this, IDC_DISK_TASK_POPUP))) {
    destination = KVCreateDeepCopy(nullptr, chosen);
  }
  EnableControl(this, IDOK, destination != nullptr);
}

void DiskArchiveDialog::ReleaseItems() {
  for (int i = 0; i < GetComboCount(this, IDC_DISK_TASK_POPUP); ++i) {
    // Frees what the items own before the reset discards their data pointers. Afterwards the combo
    // is empty, so a further call, such as from OnDestroy after OnOK, finds nothing to release.
    if (KVTypeRef uuid = ItemRecord(this, i)) KVRelease(uuid);
  }
  ResetCombo(this, IDC_DISK_TASK_POPUP);
}

void DiskArchiveDialog::OnOK() {
  // Releasing the items does not affect the result, since destination is a separate copy.
  ReleaseItems();
  LayoutManagerDialog::OnOK();
}

void DiskArchiveDialog::OnCancel() {
  ReleaseItems();
  LayoutManagerDialog::OnCancel();
}

void DiskArchiveDialog::OnDestroy() {
  // Closed another way than OK or Cancel.
  ReleaseItems();
  LayoutManagerDialog::OnDestroy();
}
