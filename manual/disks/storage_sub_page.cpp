/*
 * Shows the session's disk list as a tree and checks the internal disk's name. PopulateControls
 * passes a changed MaSt to RebuildTree, which replaces diskList and stores pointers to its records
 * in the tree items, so the items are valid only as long as that list. builtInDisk is a separate
 * copy that the name check and the archive task read. filling_ is set while code changes the
 * controls, and checkingName_ keeps Validate from starting itself again through the page's
 * activation.
 */
#include "manual/disks/storage_sub_page.h"

#include <string>

#include "app/alerts/alerts.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_scalars.h"
#include "core/kv/kv_string.h"
#include "core/text/text_names.h"
#include "core/text/text_numbers.h"
#include "app/disks/disk_record_texts.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"
#include "station/validation/problem_lists.h"

namespace {

using four_char_codes::C;

// The layout of the unmount and progress area under the tree.
constexpr int32_t kAreaLeftMargin = 250;
constexpr int32_t kAreaGap = 16;
constexpr int32_t kAreaColumnWidth = 250;
// Bytes of a volume name and its NUL.
constexpr size_t kVolumeNameSize = kVolumeNameMaxLength + 1;

// Clears the pointer as well, so a second call or a call on an empty field does nothing.
void Release(KVTypeRef *object) {
  if (*object) KVRelease(*object);
  *object = nullptr;
}

}  // namespace

StorageSubPage::StorageSubPage() {
  pageCode = kPageDisks;
  InitializeCriticalSection(&diskListLock);
}

StorageSubPage::~StorageSubPage() {
  Release(&diskList);
  Release(&builtInDisk);
  Release(&taskStatus);
  Release(&shownDiskList_);
  DeleteCriticalSection(&diskListLock);
}

CTreeCtrl *StorageSubPage::Tree() const {
  return GetSafeHwnd() ? dynamic_cast<CTreeCtrl *>(GetDlgItem(IDC_DISK_TREE)) : nullptr;
}

// The record is borrowed from diskList: callers must not release it, and must copy it if they need
// it beyond the next RebuildTree.
KVTypeRef StorageSubPage::RecordOfItem(HTREEITEM item) const {
  CTreeCtrl *tree = Tree();
  return tree && item ? reinterpret_cast<KVTypeRef>(tree->GetItemData(item)) : nullptr;
}

// ---- Window ----

BOOL StorageSubPage::OnInitDialog() {
  ConfigPage::OnInitDialog();
  // A new window starts with an empty tree.
  Release(&diskList);
  // Forgetting the shown list forces a rebuild on the next fill. If it were kept, an unchanged
  // MaSt would compare equal and the new window's tree would stay empty.
  Release(&shownDiskList_);
  Release(&builtInDisk);
  CString width;
  width.LoadString(IDS_DISK_LABEL_COLUMN_WIDTH);
  std::string digits = width.ToUtf8();
  labelColumnWidth = TextToInteger(digits.c_str(), digits.size(), 10);
  CWnd *group = GetDlgItem(IDC_DISK_DETAILS_GROUP);
  CRect frame;
  if (group) {
    group->GetWindowRect(&frame);
    ScreenToClient(&frame);
  }
  // The area starts 16 below the group box: a bottom edge at 300 gives a start at 316.
  layoutManager.Attach(this, kAreaLeftMargin, frame.bottom + kAreaGap);
  layoutManager.SetColumnWidth(kAreaColumnWidth);
  canArchive = session && session->HasCapability(C("ArcI"));
  canErase = session && session->HasCapability(C("EraI"));
  return TRUE;
}

BOOL StorageSubPage::OnSetActive() {
  // A list that has not arrived yet is null and does not count as empty, so it cannot trigger the
  // erase offer.
  bool emptyList = diskList && KVArrayGetCount(diskList) == 0;
  if (GetKeyState(VK_CONTROL) < 0 && session && session->HasCapability(C("IntD")) && !fromConfigurationFile &&
      emptyList) {
    forcedEraseOffer = 1;
    ShowDetails();
  } else {
    forcedEraseOffer = 0;
    if (!rebuilding && !checkingName_) Validate(true);
  }
  return ConfigPage::OnSetActive();
}

BOOL StorageSubPage::OnKillActive() {
  if (taskInProgress) return FALSE;
  return CPropertyPage::OnKillActive();
}

// ---- Filling ----

void StorageSubPage::PopulateControls(bool firstPopulationFlag) {
  firstPopulation = firstPopulationFlag;
  if (!session || !GetSafeHwnd()) return;
  // Catches a task that was already running when the page was filled. The flag is only raised
  // here; FinishTask lowers it.
  if (!taskInProgress) {
    KVTypeRef problems = nullptr;
    if (KVExtractFormatted(session->GetValue(C("sySt")), &problems, "problems:KVArray") == 0 &&
        KVArrayGetCount(problems) > 0 && Settings_FindProblem(problems, C("TaIP")) >= 0) {
      taskInProgress = 1;
      WatchTaskWithoutMonitor();
    }
  }
  CString description = GeneralText("StorageDescription");
  if (!description.IsEmpty()) SetDlgItemText(IDC_STORAGE_DESCRIPTION, description);

  KVTypeRef disks = session->GetValue(C("MaSt"));
  if (KVIsArray(disks) && !(shownDiskList_ && KVEqual(disks, shownDiskList_))) RebuildTree(disks);
  // Runs after the tree is filled, since a task's progress is placed relative to the tree.
  if (taskInProgress) ShowRunningTaskProgress();
  populated = 1;
  firstPopulation = 0;
}

// Makes two copies: one stays as received for the next comparison, the other gets the builtin
// flags. Both exist before anything is torn down, so a failure leaves the old tree and list in
// place.
void StorageSubPage::RebuildTree(KVTypeRef disks) {
  KVTypeRef received = KVCreateDeepCopy(nullptr, disks);
  KVTypeRef annotated = KVCreateDeepCopy(nullptr, disks);
  CTreeCtrl *tree = Tree();
  if (!received || !annotated || !tree) {
    if (received) KVRelease(received);
    if (annotated) KVRelease(annotated);
    return;
  }
  filling_ = true;
  // The items go before the list is released, because their data point into it.
  tree->SelectItem(nullptr);
  tree->DeleteAllItems();
  {
    // The lock covers just the swap and the refresh of an open archive dialog; the tree is filled
    // afterwards without it.
    CriticalSectionLock hold(&diskListLock);
    Release(&diskList);
    diskList = annotated;
    OnDiskListReplaced();
  }
  Release(&shownDiskList_);
  shownDiskList_ = received;
  Release(&builtInDisk);

  HTREEITEM first = nullptr;
  KVOwned builtinKey(KVStringCreateWithCString(nullptr, "builtin", kKVStringEncodingUTF8));
  for (int32_t i = 0; i < KVArrayGetCount(diskList); ++i) {
    KVTypeRef disk = KVArrayGetValueAtIndex(diskList, i);
    if (!KVIsDictionary(disk)) continue;
    bool builtin = DiskRecordFlag(disk, "builtin");
    CString label;
    if (builtin) {
      label = GeneralText("DiskBuiltIn");
      Release(&builtInDisk);
      // Copied before the loop below sets the flag on the partitions. If several disks are marked
      // builtin, the last one is kept.
      builtInDisk = KVCreateDeepCopy(nullptr, disk);
    } else {
      label = DiskTreeLabel(disk);
    }
    HTREEITEM item = tree->InsertItem(label.GetString());
    tree->SetItemData(item, reinterpret_cast<DWORD_PTR>(disk));
    if (!first) first = item;
    KVTypeRef partitions = nullptr;
    if (KVExtractFormatted(disk, &partitions, "partitions:KVArray") != 0) continue;
    for (int32_t j = 0; j < KVArrayGetCount(partitions); ++j) {
      KVTypeRef partition = KVArrayGetValueAtIndex(partitions, j);
      if (!KVIsDictionary(partition)) continue;
      // Each partition gets its disk's flag, so a selected partition tells by itself whether it
      // lies on the internal disk.
      KVDictionarySetValue(partition, builtinKey.get(), builtin ? kKVBooleanTrue : kKVBooleanFalse);
      CString name = KVDictionaryGetValue(partition, KVSTR("info")) ? DiskRecordText(partition, "info")
                                                                    : DiskRecordText(partition, "name");
      HTREEITEM child = tree->InsertItem(name.GetString(), item);
      tree->SetItemData(child, reinterpret_cast<DWORD_PTR>(partition));
    }
    tree->Expand(item, TVE_EXPAND);
  }
  // A rebuild does not restore the earlier selection: the first disk is selected, and ShowDetails
  // runs once at the end for it.
  if (first) tree->SelectItem(first);
  filling_ = false;
  ShowDetails();
}

// ---- Results ----

void StorageSubPage::OnSettingUpdated(uint32_t code, intptr_t extra) {
  if ((code == C("sySt") || code == C("MaSt")) && extra == reinterpret_cast<intptr_t>(session)) {
    PopulateControls(false);
  }
}

// ---- The internal disk's name ----

HTREEITEM StorageSubPage::InternalDiskItem() const {
  CTreeCtrl *tree = Tree();
  if (!tree) return nullptr;
  for (HTREEITEM item = tree->GetRootItem(); item; item = tree->GetNextSiblingItem(item)) {
    // An item without text is passed over, even if its disk is the internal one.
    if (DiskRecordFlag(RecordOfItem(item), "builtin") && !tree->GetItemText(item).IsEmpty()) {
      HTREEITEM partition = tree->GetChildItem(item);
      return partition ? partition : item;
    }
  }
  return nullptr;
}

bool StorageSubPage::Validate(bool reportErrorsFlag) {
  reportErrors = reportErrorsFlag;
  if (!session || !session->HasCapability(C("IntD"))) return true;
  std::string name;
  if (session->GetString(C("IDNm"), name) != 0) return true;
  // With no name set in IDNm, the name of the internal disk's first partition is checked instead;
  // if there is none, the page passes.
  if (name.empty()) {
    KVTypeRef partition = nullptr;
    if (KVExtractFormatted(builtInDisk, &partition, "partitions.[0]:KVDictionary") != 0) return true;
    name = DiskRecordText(partition, "name").ToUtf8();
    if (name.empty()) return true;
  }
  char sanitized[kVolumeNameSize];
  // False means the name can stay as it is. True means that sanitized holds the corrected name,
  // which the rest of the method stores and shows.
  if (!SanitizeVolumeName(name.c_str(), name.size(), sanitized, sizeof(sanitized))) return true;

  if (CTreeCtrl *tree = Tree()) {
    // Selected first, because the name field exists only among the details of this item.
    if (HTREEITEM item = InternalDiskItem()) tree->SelectItem(item);
  }
  checkingName_ = true;
  bool shown = ShowPage();
  checkingName_ = false;
  // A page that could not be shown still refuses, but without correcting the name or showing an
  // alert.
  if (!shown) return false;
  if (session->SetString(C("IDNm"), sanitized) != 0) return true;
  CWnd *field = layoutManager.FindControlForCode(C("IDNm"));
  if (field) {
    // The name field stores itself on each edit, so this change is marked as not the user's.
    filling_ = true;
    field->SetWindowText(CString(sanitized));
    filling_ = false;
  }
  CString label = GeneralText("DiskRenameLabel");
  CString colon = LocalizedText(kLabelsTable, "LabelColon");
  // The label is used inside a sentence, so its colon is taken out: "Name:" becomes "Name".
  if (!colon.IsEmpty()) label.Replace(colon.GetString(), u"");
  AlertWithText(CString(),
                FormatLocalized(LocalizedText(kProblemsTable, "gErE").GetString(), label.GetString()), false,
                false);
  // Focused once the alert is gone, which takes the focus with it.
  if (field) GotoDlgCtrl(field);
  // Refuses although the name is already corrected, so that the user sees the new name before
  // going on.
  return false;
}
