// The disk list's detail pane: the rows of the selected disk or partition
// inside group box 1415, the maintenance buttons of the internal disk, and
// the unmount area under the tree.
#include <string>

#include "app/layout/layout_compound_ids.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_dictionary.h"
#include "core/kv/kv_scalars.h"
#include "core/kv/kv_string.h"
#include "app/disks/disk_record_texts.h"
#include "manual/disks/storage_sub_page.h"
#include "manual/sheet/manual_config_sheet.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

// The first row starts this far below the top edge of the group box.
constexpr int32_t kPaneTop = 30;
constexpr int32_t kPaneInset = 10;
constexpr int32_t kUnmountGap = 16;
constexpr int32_t kUnmountButtonGap = 8;
constexpr char kPromptName[] = "DiskMaintenancePrompt";

// A megabyte count as its row text, "(not available)" when missing.
CString MegabytesRow(KVTypeRef record, const char *key) {
  // Set first, so that it stands when DiskMegabytesText writes no text of its own.
  CString text = GeneralText("notAvailable");
  DiskMegabytesText(record, key, &text);
  return text;
}

// Keeps an unknown count apart from an empty one: a missing or non-numeric value reads as not
// available, while a count of 0 shows "0".
CString UsersRow(KVTypeRef partition) {
  KVTypeRef users = KVDictionaryGetValue(partition, KVSTR("users"));
  int64_t count = 0;
  if (!KVIsNumber(users) || !KVNumberGetValue(users, kKVNumberSInt64Type, &count))
    return GeneralText("notAvailable");
  return FormatLocalized(u"%u", static_cast<uint32_t>(count));
}

CString OrNotAvailable(const CString &text) {
  return text.IsEmpty() ? GeneralText("notAvailable") : text;
}

// GetWindowRect answers in screen coordinates; the result is in the parent's client coordinates,
// which the layout cursor and MoveWindow work with.
CRect RectIn(CWnd *parent, CWnd *child) {
  CRect rect;
  child->GetWindowRect(&rect);
  parent->ScreenToClient(&rect);
  return rect;
}

}  // namespace

CRect StorageSubPage::GroupRect() {
  CWnd *group = GetDlgItem(IDC_DISK_DETAILS_GROUP);
  return group ? RectIn(this, group) : CRect();
}

// Rebuilds the whole pane for the current selection: a prompt when there is no record, else the
// rows of a disk or a partition, and then the area under the tree. It can be called again at any
// selection change, as it starts by resetting the layout.
void StorageSubPage::ShowDetails() {
  CTreeCtrl *tree = Tree();
  if (!tree) return;
  // While this is set, OnCommand does not store name changes and OnNotify does not start another
  // rebuild. It is cleared on the last line, so a return added in between would leave the page
  // deaf to the user's edits and selections.
  filling_ = true;
  layoutManager.Reset();
  CRect group = GroupRect();
  int32_t columnX = group.left + labelColumnWidth;
  // Each setter returns the previous value, kept here to be put back once the rows are done.
  int32_t savedY = layoutManager.SetCursorY(group.top + kPaneTop);
  int32_t savedX = layoutManager.SetCursorX(columnX);
  // With a group from 200 to 500 and a label column of 120, values start at 320 and are 500 - 320
  // - 10 = 170 wide.
  int32_t savedWidth = layoutManager.SetColumnWidth(group.right - columnX - kPaneInset);

  HTREEITEM selected = tree->GetSelectedItem();
  KVTypeRef record = RecordOfItem(selected);
  if (!record) {
    CRect text(group.left + kPaneInset, layoutManager.CursorY(), group.right - kPaneInset,
               layoutManager.CursorY());
    // The erase can be offered without a selected disk; the button then uses the same id as the
    // one among the disk's rows, so OnCommand treats both alike.
    if (forcedEraseOffer) {
      layoutManager.AddTextBlockInRect("DiskErasePrompt", u"DiskErasePrompt", text, true);
      CRect button(group.left + kPaneInset, layoutManager.CursorY(), group.right - kPaneInset,
                   layoutManager.CursorY());
      CButton *erase =
          layoutManager.AddPushButton("DiskEraseButton", GeneralText("DiskEraseButton"), &button, IDC_DISK_ERASE);
      if (erase) erase->EnableWindow(!MaintenanceBusy());
    } else {
      // Items in the tree mean that none is selected; an empty tree means that there are no
      // drives.
      const char16_t *key = tree->GetCount() > 0 ? u"NoDriveSelection" : u"NoDrives";
      layoutManager.AddTextBlockInRect(CString(key).ToUtf8(), key, text, true);
    }
  } else if (!tree->GetParentItem(selected)) {
    // Disks are the tree's top items and partitions their children, so an item without a parent is
    // a disk.
    ShowDiskDetails(record, group);
  } else {
    ShowPartitionDetails(record);
  }

  // Put back before the area under the tree is laid out, which would otherwise inherit the narrow
  // value column of the group box.
  layoutManager.SetCursorY(savedY);
  layoutManager.SetCursorX(savedX);
  layoutManager.SetColumnWidth(savedWidth);
  // A configuration file has no running station behind it, so neither a task's progress nor the
  // unmount button is shown.
  if (!fromConfigurationFile) {
    if (taskInProgress)
      ShowTaskProgress();
    else
      ShowUnmountArea();
  }
  filling_ = false;
}

// Busy with either this page's own task or maintenance known to the sheet; without a sheet only
// the page's own flag counts.
bool StorageSubPage::MaintenanceBusy() {
  ManualConfigSheet *sheet = FindManualConfigSheet();
  return taskInProgress || (sheet && sheet->maintenanceRunning());
}

void StorageSubPage::ShowDiskDetails(KVTypeRef disk, const CRect &group) {
  bool builtin = DiskRecordFlag(disk, "builtin");
  CString name = builtin ? GeneralText("DiskBuiltIn") : OrNotAvailable(DiskHardwareLabel(disk));
  layoutManager.AddLabeledValue(-1, "nameField", GeneralText("nameField"), name, 0);
  layoutManager.AddLabeledValue(-1, "capacityField", GeneralText("capacityField"), MegabytesRow(disk, "size"),
                                0);
  // A disk without a numeric size ends here, with its name and capacity rows only: no SMART state
  // and no maintenance buttons.
  if (!KVIsNumber(KVDictionaryGetValue(disk, KVSTR("size")))) return;
  CString smart = DiskRecordText(disk, "smartStatus");
  if (!smart.IsEmpty()) {
    // Any reported state other than "verified" reads as failing; an empty one gets no row at all.
    CString state = GeneralText(smart == CString(u"verified") ? "SMARTVerified" : "SMARTFailing");
    layoutManager.AddLabeledValue(-1, "SMARTStatus", GeneralText("SMARTStatus"), state, 0);
  }
  if (!fromConfigurationFile && builtin && (canArchive || canErase)) ShowMaintenanceButtons(group);
}

// Adds the prompt and whichever of the two buttons the station allows, then places the erase
// button by hand. The caller makes sure that at least one is allowed, so the single prompt below
// is the right one.
void StorageSubPage::ShowMaintenanceButtons(const CRect &group) {
  int32_t left = group.left + kPaneInset;
  int32_t right = group.right - kPaneInset;
  layoutManager.AddSeparatorLine(left, right, "");
  CString prompt;
  if (canArchive && canErase) {
    prompt = FormatLocalized(u"%s  %s", GeneralText("DiskArchivePrompt").GetString(),
                             GeneralText("DiskErasePrompt").GetString());
  } else {
    prompt = GeneralText(canArchive ? "DiskArchivePrompt" : "DiskErasePrompt");
  }
  int32_t y = layoutManager.CursorY();
  layoutManager.AddTextBlockInRect(kPromptName, prompt, CRect(left, y, right, y), false);
  // Both buttons start from this one place; the code at the end moves the erase button away from
  // the archive button.
  CRect place(left, layoutManager.CursorY(), right, layoutManager.CursorY());
  CButton *archive = nullptr;
  if (canArchive) {
    archive = layoutManager.AddPushButton("DiskArchiveButton", GeneralText("DiskArchiveButton"), &place,
                                          IDC_DISK_ARCHIVE);
  }
  CButton *erase = nullptr;
  if (canErase) {
    erase = layoutManager.AddPushButton("DiskEraseButton", GeneralText("DiskEraseButton"), &place,
                                        IDC_DISK_ERASE);
  }
  for (CButton *button : {archive, erase}) {
    if (button) button->EnableWindow(!MaintenanceBusy());
  }
  // An archive button on its own stays where it was added.
  if (!erase) return;
  CRect eraseRect = RectIn(this, erase);
  if (archive) {
    // The distance that would bring the archive button's right edge to the inset, applied to the
    // erase button instead. With the group ending at 500 and the archive button at 210 to 300, the
    // shift is 500 - 300 - 10 = 190, so an erase button added at 210 goes to 400.
    int32_t shift = group.right - RectIn(this, archive).right - kPaneInset;
    eraseRect.OffsetRect(shift, 0);
  } else {
    // With left 210, right 490 and a button 80 wide, this gives 210 + (280 - 80) / 2 = 310, which
    // leaves 100 on each side.
    int32_t centred = left + (right - left - eraseRect.Width()) / 2;
    eraseRect.OffsetRect(centred - eraseRect.left, 0);
  }
  erase->MoveWindow(eraseRect.left, eraseRect.top, eraseRect.Width(), eraseRect.Height());
}

void StorageSubPage::ShowPartitionDetails(KVTypeRef partition) {
  CString name = DiskRecordText(partition, "name");
  // The internal disk's partition shows its name as the disk name property, which OnCommand stores
  // when edited; other partitions get a plain value row.
  if (DiskRecordFlag(partition, "builtin")) {
    CWnd *field = layoutManager.AddPropertyControlByCode(C("IDNm"), true, false, 0, false);
    std::string stored;
    // When the session holds an empty name, the field shows the partition's own. This is display
    // only: filling_ is set during the rebuild, so the text is not stored as an edit. A failed
    // read leaves the field as it was made.
    if (field && session && session->GetString(C("IDNm"), stored) == 0 && stored.empty())
      field->SetWindowText(name);
  } else {
    layoutManager.AddLabeledValue(-1, "nameField", GeneralText("nameField"), OrNotAvailable(name), 0);
  }
  layoutManager.AddLabeledValue(-1, "capacityField", GeneralText("capacityField"),
                                MegabytesRow(partition, "size"), 0);
  layoutManager.AddLabeledValue(-1, "availableCapacityField", GeneralText("availableCapacityField"),
                                MegabytesRow(partition, "sizeFree"), 0);
  layoutManager.AddLabeledValue(-1, "usedCapacityField", GeneralText("usedCapacityField"),
                                MegabytesRow(partition, "sizeUsed"), 0);
  layoutManager.AddLabeledValue(-1, "usersField", GeneralText("usersField"), UsersRow(partition), 0);
}

void StorageSubPage::ShowUnmountArea() {
  CTreeCtrl *tree = Tree();
  CRect treeRect = RectIn(this, tree);
  // Starts from the tree's bottom edge and not from the rows above, so the area keeps its place
  // however many rows the selection has.
  layoutManager.SetCursorY(treeRect.bottom + kUnmountGap);
  layoutManager.AddTextBlock("UnmountDescription", true, false, false);
  layoutManager.AddVerticalSpace(kUnmountButtonGap);
  CRect place(treeRect.left, layoutManager.CursorY(), treeRect.right, layoutManager.CursorY());
  CButton *button = layoutManager.AddPushButton("DisconnectAllUsers", GeneralText("DisconnectAllUsers"),
                                                &place, IDC_DISCONNECT_ALL_USERS);
  // With no disks listed there is nobody to disconnect.
  if (button) button->EnableWindow(tree->GetCount() > 0);
}

BOOL StorageSubPage::OnCommand(WPARAM wParam, LPARAM lParam) {
  UINT id = LOWORD(wParam);
  UINT notification = HIWORD(wParam);
  // A notification carries only a 16-bit control id, so the four-character property code is
  // compared by its low word.
  if (notification == EN_CHANGE && id == LOWORD(C("IDNm"))) {
    // Only the user's typing is stored; text set while the pane is being filled is not. The
    // message still goes on to the base, unlike the clicks below, which end here.
    if (!filling_) layoutManager.StoreProperty(C("IDNm"));
  } else if (notification == BN_CLICKED) {
    switch (id) {
      case IDC_DISCONNECT_ALL_USERS: OnDisconnectAllUsers(); return TRUE;
      case IDC_DISK_ERASE: OnErase(); return TRUE;
      case IDC_DISK_ARCHIVE: OnArchive(); return TRUE;
      case kDiskTaskCancelId: OnCancelTask(); return TRUE;
      default: break;
    }
  }
  return ConfigPage::OnCommand(wParam, lParam);
}

BOOL StorageSubPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) {
  auto *header = reinterpret_cast<NMHDR *>(lParam);
  // Changes of selection during a rebuild are ignored, as they would start ShowDetails again
  // inside itself.
  if (header && header->idFrom == IDC_DISK_TREE && header->code == TVN_SELCHANGED && !filling_) ShowDetails();
  return ConfigPage::OnNotify(wParam, lParam, result);
}
