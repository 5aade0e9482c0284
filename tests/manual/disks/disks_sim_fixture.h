// The Disks section on a session read from the simulated station: a station
// that shares disks, with its disk list (MaSt) and file sharing settings
// scripted by each test.
#pragma once

#include <string>
#include <vector>

#include "core/kv/kv_format_builder.h"
#include "core/loop/task_queue.h"
#include "manual/disks/drives_page.h"
#include "manual/pages/config_property_sheet.h"
#include "tests/manual/real_sheet_fixture.h"
#include "tests/support/msg_recorder.h"

class DisksSimTest : public RealSheetTest {
 protected:
  static constexpr uint32_t kInternalDiskMegabytes = 953869;  // 931.5 GB

  void SetUp() override {
    RealSheetTest::SetUp();
    // The event monitor reads its stream on the task queues.
    ASSERT_EQ(TaskQueue_Initialize(), 0);
  }
  void TearDown() override {
    ui::test::SetKeyState(VK_CONTROL, false);
    RealSheetTest::TearDown();
  }
  template <typename... Args>
  static KVTypeRef Make(const char *format, Args... args) {
    KVTypeRef made = nullptr;
    EXPECT_EQ(KVCreateFormatted(nullptr, &made, format, args...), 0) << format;
    return made;
  }
  template <typename... Args>
  void SetStation(uint32_t code, const char *format, Args... args) {
    KVOwned value(Make(format, args...));
    ASSERT_EQ(station_.SetProperty(code, value.get()), 0) << format;
  }
  // An internal disk with one partition and a USB disk with two.
  void SetTwoDisks() {
    SetStation(
        four_char_codes::C("MaSt"),
        "[{name=Hoardbox;builtin=%bsize=%ismartStatus=verified;partitions=[{name=Data;size=%isizeFree=%i"
        "sizeUsed=%iusers=%i}]}"
        "{name=usb1;info=Flash Storage;size=%ivendor=ACME;product=ACME;revision=1.02;"
        "partitions=[{name=Photos;info=Photos (HFS+);size=%isizeFree=%isizeUsed=%iusers=%i}"
        "{name=Backup;size=%isizeFree=%isizeUsed=%iusers=%i}]}]",
        1, kInternalDiskMegabytes, kInternalDiskMegabytes, 900000, 53869, 2, 15259, 7000, 3000, 4000, 0, 8000,
        1000, 7000, 1);
  }
  void Show(std::initializer_list<uint32_t> features) {
    SetFeatures(features);
    ReadAndShow();
    page_ = static_cast<DrivesPage *>(sheet_->GetPageByCode(kPageDisks));
    ASSERT_NE(page_, nullptr);
    list_ = &page_->disksSubPage;
  }
  // Reads the station again into a new sheet.
  void Reshow() {
    CloseSheet();
    ReadAndShow();
  }
  // Opens fromFile with the session's settings as a configuration file, and
  // rebuilds the sheet for it.
  void ShowAsFile(BaseStationConfigWin *fromFile) {
    KVOwned settings;
    ASSERT_EQ(session_->GetHandle()->model->ExportConfiguration(settings.out(), kModeCurrent, false,
                                                                UploadTime_At(1700000000, 0)),
              0);
    ASSERT_EQ(fromFile->OpenWithSettings(settings.get()), 0);
    fromFile->GetHandle()->model->loadedFromFile = true;
    sheet_->RebuildForSession(fromFile);
    sheet_->PopulateAllPages(true);
    ui::test::Pump();
  }
  std::vector<int32_t> TabCodes() {
    std::vector<int32_t> codes;
    ConfigPropertySheet *tabs = page_->GetSubPageSheet();
    for (int i = 0; tabs && i < tabs->GetPageCount(); ++i) {
      codes.push_back(static_cast<ConfigPage *>(tabs->GetPage(i))->pageCode);
    }
    return codes;
  }
  int32_t ActiveTab() {
    auto *active = dynamic_cast<ConfigPage *>(page_->GetSubPageSheet()->GetActivePage());
    return active ? active->pageCode : -1;
  }
  // The tree as lines: disks as they are, partitions indented by two blanks.
  std::vector<std::string> TreeLines() {
    std::vector<std::string> lines;
    CTreeCtrl *tree = list_->Tree();
    for (HTREEITEM disk = tree->GetRootItem(); disk; disk = tree->GetNextSiblingItem(disk)) {
      lines.push_back(tree->GetItemText(disk).ToUtf8());
      for (HTREEITEM part = tree->GetChildItem(disk); part; part = tree->GetNextSiblingItem(part)) {
        lines.push_back("  " + tree->GetItemText(part).ToUtf8());
      }
    }
    return lines;
  }
  std::string SelectedText() {
    HTREEITEM item = list_->Tree()->GetSelectedItem();
    return item ? list_->Tree()->GetItemText(item).ToUtf8() : std::string();
  }
  // Selects the tree item of that text.
  void Select(const std::string &text) {
    CTreeCtrl *tree = list_->Tree();
    for (HTREEITEM disk = tree->GetRootItem(); disk; disk = tree->GetNextSiblingItem(disk)) {
      for (HTREEITEM item = disk; item;
           item = item == disk ? tree->GetChildItem(disk) : tree->GetNextSiblingItem(item)) {
        if (tree->GetItemText(item).ToUtf8() == text) {
          ASSERT_TRUE(tree->SelectItem(item));
          return;
        }
      }
    }
    FAIL() << "no item " << text;
  }
  // The value text of a row of the detail pane, "-" when there is none.
  std::string Row(const std::string &name) {
    CWnd *value = list_->layoutManager.FindControl(name);
    if (!value) return "-";
    CString text;
    value->GetWindowText(text);
    return text.ToUtf8();
  }
  CWnd *Control(const std::string &name) { return list_->layoutManager.FindControl(name); }

  DrivesPage *page_ = nullptr;
  StorageSubPage *list_ = nullptr;
};
