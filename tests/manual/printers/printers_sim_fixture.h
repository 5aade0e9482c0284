// The Printers section and the accounts on a session read from the simulated
// station: a station with full USB sharing and accounts (its usrd, RUdv and
// flags scripted) or one that shares USB printers (prnR as the station
// packs it), and the dialogs their Edit buttons open.
#pragma once

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/controls/control_access.h"
#include "app/controls/window_sizing.h"
#include "manual/printers/edit_usb_device_dialog.h"
#include "manual/printers/printers_page.h"
#include "platform/sync/sync_clock.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/manual/disks/disks_sim_fixture.h"
#include "tests/support/printer_records.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "tests/support/kv_compact_xml.h"

// While alive, advances the virtual clock by an animation step whenever the
// GUI thread sleeps in one (a dialog growing or shrinking while shown).
class AnimationStepper {
 public:
  AnimationStepper() : others_(SyncClock_WaiterCount()), thread_([this] { Run(); }) {}
  ~AnimationStepper() {
    done_ = true;
    thread_.join();
  }

 private:
  void Run() {
    constexpr DWORD kPollMs = 20;
    while (!done_) {
      if (SyncClock_WaitForWaiters(others_ + 1, kPollMs)) SyncClock_Advance(kAnimationStepMs);
    }
  }
  const size_t others_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

class PrintersSimTest : public DisksSimTest {
 protected:
  // RUfl: USB sharing on, over the WAN, announced.
  static constexpr int32_t kShareUSB = 0x1;
  static constexpr int32_t kUSBOverWan = 0x2;
  static constexpr int32_t kUSBWideArea = 0x4;
  // usbF: printers over the WAN and announced.
  static constexpr int32_t kPrintersOverWan = 0x2;
  static constexpr int32_t kPrintersWideArea = 0x100;

  using Printer = PackedPrinter;

  static std::vector<uint8_t> UUID(uint8_t last) {
    std::vector<uint8_t> uuid{0x6F, 0x1E, 0x2D, 0x3C, 0, 0, 0x40, 0, 0x80, 0, 0, 0, 0, 0, 0xA1, 0};
    uuid[15] = last;
    return uuid;
  }
  // Alice and Bob with uuids, Carol without one or an access value.
  void SetAccounts() {
    std::vector<uint8_t> alice = UUID(1), bob = UUID(2);
    SetStation(four_char_codes::C("usrd"),
               "{users=[{name=Alice;password=a;fileSharingAccess=%iuuid=%D}"
               "{name=Bob;password=b;fileSharingAccess=%iuuid=%D}{name=Carol;password=c;}]}",
               1, alice.data(), alice.size(), 0, bob.data(), bob.size());
  }
  // Five devices; the first is not attached.
  void SetDevices() {
    std::vector<uint8_t> alice = UUID(1), bob = UUID(2);
    SetStation(four_char_codes::C("RUdv"),
               "{devices=[{name=Old Scanner;isPrinter=%bvendor=Scan Co;isAttached=%baccessControl=%i}"
               "{name=Laser;printerMake=Acme;printerModel=LX 1;isAttached=%baccessControl=%i"
               "accounts=[{uuid=%Dname=Alice;}]}"
               "{name=Stick;isPrinter=%bvendor=ACME;product=Flash;isAttached=%bisAlwaysExclusive=%b"
               "accessControl=%iaccounts=[{uuid=%Dname=Alice;}{uuid=%Dname=Bob;}]}"
               "{name=Camera;isPrinter=%bvendor=Pix;isAttached=%brenameable=%baccessControl=%i}"
               "{name=Hub;isPrinter=%bproduct=Hub4;isAttached=%baccessControl=%i}]}",
               0, 0, 0,  //
               1, 3, alice.data(), alice.size(),  //
               0, 1, 0, 3, alice.data(), alice.size(), bob.data(), bob.size(),  //
               0, 1, 0, 1,  //
               0, 1, 2);
  }
  // prnR as the station sends it: a header and a 720-byte record each.
  void SetPrinters(const std::vector<Printer> &printers) {
    const std::vector<uint8_t> bytes = PackPrinterRecords(printers);
    KVOwned data(KVDataCreate(nullptr, bytes.data(), static_cast<int32_t>(bytes.size())));
    ASSERT_EQ(station_.SetProperty(four_char_codes::C("prnR"), data.get()), 0);
  }
  // A station with full USB sharing and accounts on disks secured with them.
  void ServeUSBStation(std::vector<uint32_t> features = {}) {
    using four_char_codes::C;
    SetAccounts();
    SetDevices();
    SetStation(C("RUfl"), "%i", kShareUSB | kUSBOverWan);
    SetStation(C("usbF"), "%i", 0);
    SetStation(C("MaSt"), "[]");
    features.insert(features.end(), {C("FUSB"), C("wiPL"), C("RePr"), C("UsDb"), C("MSto")});
    SetFeatures(features);
  }
  void ServePrinterStation(std::vector<uint32_t> features = {}) {
    using four_char_codes::C;
    SetPrinters({{"USB-1", "Laser", "Acme", "LX 1", true},
                 {"USB-2", "Inkjet", "Dotty", "Colour 5", false},
                 {"USB-3", "Label Writer", "Tagit", "TW", true}});
    SetStation(C("usbF"), "%i", kPrintersOverWan);
    features.insert(features.end(), {C("USB-"), C("wTHO")});
    SetFeatures(features);
  }
  void ShowPrinters() {
    ReadAndShow();
    printers_ = static_cast<PrintersPage *>(sheet_->GetPageByCode(kPagePrinters));
    ASSERT_NE(printers_, nullptr);
    ASSERT_NE(sheet_->SelectPage(kPagePrinters, kPagePrinters), nullptr);
    ui::test::Pump();
    sub_ = &printers_->printersSubPage;
  }
  CListCtrl *List(const char *name) { return dynamic_cast<CListCtrl *>(sub_->layoutManager.FindControl(name)); }
  static std::vector<std::string> Rows(CListCtrl *list, int columns) {
    std::vector<std::string> rows;
    for (int i = 0; list && i < list->GetItemCount(); ++i) {
      std::string row;
      for (int column = 0; column < columns; ++column)
        row += (column ? " | " : "") + list->GetItemText(i, column).ToUtf8();
      rows.push_back(row);
    }
    return rows;
  }
  std::string TabTitle() {
    WCHAR caption[64] = {};
    TCITEMW tab{};
    tab.mask = TCIF_TEXT;
    tab.pszText = caption;
    tab.cchTextMax = 64;
    EXPECT_TRUE(printers_->GetSubPageSheet()->GetTabControl()->GetItem(0, &tab));
    return CString(caption).ToUtf8();
  }
  CButton *Box(uint32_t code) { return dynamic_cast<CButton *>(sub_->layoutManager.FindControlForCode(code)); }
  // Opens the device of that row of the USB list; steps run in its dialog.
  void EditDeviceRow(int row, const std::function<void(EditUSBDeviceDialog *)> &steps) {
    CListCtrl *list = List("USBSharingTable");
    ASSERT_NE(list, nullptr);
    ui::test::ClickListItem(list, row);
    bool opened = false;
    ui::test::OnNextModal([&](CDialog *dialog) {
      opened = true;
      AnimationStepper stepper;
      steps(static_cast<EditUSBDeviceDialog *>(dialog));
    });
    ASSERT_TRUE(ui::test::Click(sub_->GetDlgItem(IDC_EDIT_USB_DEVICE)));
    ui::test::Pump();
    EXPECT_TRUE(opened);
  }
  static std::string TextOf(CWnd *parent, UINT id) {
    CString text;
    GetControlText(parent, id, &text);
    return text.ToUtf8();
  }
  // The session's value of a key path as compact XML, "-" when absent.
  std::string Value(const char *keyPath) {
    KVTypeRef value = session_->GetValueAtPath(keyPath);
    return value ? CompactXML(value) : "-";
  }
  std::vector<std::string> SetCodes(size_t from) {
    std::vector<std::string> codes;
    for (const SimSetRequest &set : station_.Script().Sets()) {
      if (from > 0) {
        --from;
        continue;
      }
      for (uint32_t code : set.codes) codes.push_back(PropertyCodeToString(code));
    }
    return codes;
  }

  PrintersPage *printers_ = nullptr;
  PrintersSubPage *sub_ = nullptr;
};
