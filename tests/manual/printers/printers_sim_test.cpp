// The Printers section against the simulated station: its USB form (the
// attached devices and their access) and its printer form (plugged-in
// printers renamed in their dialog), the sharing boxes, and what the page
// stores with and without RePr.
#include <gtest/gtest.h>

#include "manual/printers/edit_printer_name_dialog.h"
#include "tests/manual/printers/printers_sim_fixture.h"

namespace {

using four_char_codes::C;

class PrintersPageSimTest : public PrintersSimTest {
 protected:
  // Renames the printer of a row in its dialog; the dialog's OK state after
  // typing goes to *okEnabled.
  void Rename(int row, const char16_t *name, bool *okEnabled = nullptr, const char *screenshot = nullptr) {
    CListCtrl *list = List("PrintersTable");
    ASSERT_NE(list, nullptr);
    ui::test::ClickListItem(list, row);
    ASSERT_TRUE(sub_->GetDlgItem(IDC_EDIT_PRINTER_BUTTON)->IsWindowEnabled());
    ui::test::OnNextModal([&](CDialog *dialog) {
      CWnd *field = dialog->GetDlgItem(IDC_PRINTER_NAME);
      ASSERT_NE(field, nullptr);
      Retype(field, name);
      if (screenshot) {
        EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile(screenshot)));
      }
      bool enabled = IsControlEnabled(dialog, IDOK);
      if (okEnabled) *okEnabled = enabled;
      ui::test::Click(dialog->GetDlgItem(enabled ? IDOK : IDCANCEL));
    });
    ASSERT_TRUE(ui::test::Click(sub_->GetDlgItem(IDC_EDIT_PRINTER_BUTTON)));
    ui::test::Pump();
  }
};

TEST_F(PrintersPageSimTest, TheUSBFormListsAttachedDevicesWithTheirAccess) {
  ServeUSBStation();
  ShowPrinters();
  ConfigPropertySheet *tabs = printers_->GetSubPageSheet();
  ASSERT_EQ(tabs->GetPageCount(), 1);
  EXPECT_EQ(TabTitle(), "USB Sharing");
  EXPECT_EQ(printers_->GetSubPage(12345), sub_);
  EXPECT_EQ(sub_->GetHelpTopicId(), 2078);
  // Laser has one account; Stick two; Camera the station's password; Hub
  // its own. The unattached scanner is not listed.
  const std::vector<std::string> rows = Rows(List("USBSharingTable"), 2);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], "Laser | Alice");
  EXPECT_EQ(rows[1], "Stick | 2 Accounts");
  EXPECT_EQ(rows[2].rfind("Camera | Use ", 0), 0u) << rows[2];
  EXPECT_NE(rows[2].find(" password"), std::string::npos) << rows[2];
  EXPECT_EQ(rows[2].find("%s"), std::string::npos) << rows[2];
  EXPECT_EQ(rows[3], "Hub | Use a USB device password");
  CWnd *description = sub_->layoutManager.FindTextBlock("USBSharingDescription", false);
  ASSERT_NE(description, nullptr);
  CString text;
  description->GetWindowText(text);
  EXPECT_EQ(text.Find(u"%s"), -1) << text.ToUtf8();
  EXPECT_FALSE(sub_->GetDlgItem(IDC_EDIT_USB_DEVICE)->IsWindowEnabled()) << "nothing selected";
  EXPECT_TRUE(Box(C("bsUS"))->GetCheck() == BST_CHECKED);
  EXPECT_TRUE(Box(C("bsWU"))->GetCheck() == BST_CHECKED);
  EXPECT_TRUE(Box(C("bsBU"))->IsWindowEnabled());
  EXPECT_TRUE(ui::test::Screenshot(&host_, ScreenshotFile("manual-usb-sharing")));
}

TEST_F(PrintersPageSimTest, UncheckingUSBSharingDisablesTheListAndTheWanBoxes) {
  ServeUSBStation();
  ShowPrinters();
  ASSERT_TRUE(ui::test::Click(Box(C("bsUS"))));
  ui::test::Pump();
  EXPECT_FALSE(List("USBSharingTable")->IsWindowEnabled());
  EXPECT_FALSE(Box(C("bsWU"))->IsWindowEnabled());
  EXPECT_FALSE(Box(C("bsBU"))->IsWindowEnabled());
  // Back on, the wide-area box follows the WAN box again.
  ASSERT_TRUE(ui::test::Click(Box(C("bsUS"))));
  ui::test::Pump();
  EXPECT_TRUE(List("USBSharingTable")->IsWindowEnabled());
  EXPECT_TRUE(Box(C("bsBU"))->IsWindowEnabled());
  ASSERT_TRUE(ui::test::Click(Box(C("bsWU"))));
  EXPECT_FALSE(Box(C("bsBU"))->IsWindowEnabled());
  // Stored with RePr.
  ASSERT_TRUE(printers_->StoreSettings());
  bool overWan = true;
  ASSERT_EQ(session_->GetBool(C("bsWU"), overWan), 0);
  EXPECT_FALSE(overWan);
}

TEST_F(PrintersPageSimTest, EditOpensTheDeviceOfTheSelectedRowPastUnattachedOnes) {
  ServeUSBStation();
  ShowPrinters();
  struct Case {
    int row;
    const char *name;
  } cases[] = {{0, "Laser"}, {1, "Stick"}, {3, "Hub"}};
  for (const Case &c : cases) {
    EditDeviceRow(c.row, [&](EditUSBDeviceDialog *dialog) {
      EXPECT_EQ(TextOf(dialog, IDC_USB_DEVICE_NAME), c.name);
      EXPECT_EQ(dialog->deviceIndex, c.row + 1);
      ui::test::Click(dialog->GetDlgItem(IDCANCEL));
    });
  }
  // A rename reaches the pending RUdv at that index and the list.
  EditDeviceRow(1, [&](EditUSBDeviceDialog *dialog) {
    Retype(dialog->GetDlgItem(IDC_USB_DEVICE_NAME), u"Thumb");
    EXPECT_FALSE(IsControlEnabled(dialog, IDOK)) << "in the accounts mode a check changes first";
    ui::test::ClickListCheckBox(static_cast<CListCtrl *>(dialog->GetDlgItem(IDC_USB_ACCOUNT_LIST)), 1);
    ASSERT_TRUE(IsControlEnabled(dialog, IDOK));
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  EXPECT_EQ(Value("RUdv.devices.[2].name"), "<string>Thumb</string>");
  EXPECT_EQ(KVArrayGetCount(session_->GetValueAtPath("RUdv.devices.[2].accounts")), 1);
  EXPECT_EQ(Value("RUdv.devices.[0].name"), "<string>Old Scanner</string>");
  const std::vector<std::string> rows = Rows(List("USBSharingTable"), 1);
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[1], "Thumb");
}

TEST_F(PrintersPageSimTest, ThePrinterFormListsPluggedInPrintersAndRenamesOne) {
  ServePrinterStation({C("RePr")});
  ShowPrinters();
  EXPECT_EQ(TabTitle(), "Printers");
  EXPECT_EQ(Rows(List("PrintersTable"), 1), (std::vector<std::string>{"Laser", "Label Writer"}));
  EXPECT_FALSE(sub_->GetDlgItem(IDC_EDIT_PRINTER_BUTTON)->IsWindowEnabled());
  EXPECT_TRUE(ui::test::Screenshot(&host_, ScreenshotFile("manual-printers")));
  const std::string before = Value("prnR");

  // Its own name again stores nothing.
  Rename(1, u"Label Writer");
  EXPECT_EQ(Value("prnR"), before);

  Rename(1, u"Labels", nullptr, "manual-printer-name-dialog");
  EXPECT_EQ(Rows(List("PrintersTable"), 1), (std::vector<std::string>{"Laser", "Labels"}));
  EXPECT_EQ(Value("prnR.[2].USB_PRINTER_NAME"), "<string>Labels</string>");
  EXPECT_EQ(Value("prnR.[2].USB_PRINTER_UNIQUEID"), "<string>USB-3</string>");
  for (const char *path : {"prnR.[0]", "prnR.[1]"}) {
    KVTypeRef now = session_->GetValueAtPath(path);
    KVTypeRef read = session_->GetValueAtPath(path, kModeDevice);
    EXPECT_TRUE(now && read && KVEqual(now, read)) << path;
  }

  // Empty, or past the record's 63 bytes, OK stays off.
  struct Case {
    std::u16string name;
    bool ok;
  } cases[] = {{u"", false}, {std::u16string(63, u'x'), true}, {std::u16string(64, u'x'), false},
               {std::u16string(31, u'\u00e9') + u"x", true}, {std::u16string(32, u'\u00e9'), false}};
  for (const Case &c : cases) {
    bool ok = !c.ok;
    Rename(0, c.name.c_str(), &ok);
    EXPECT_EQ(ok, c.ok) << c.name.size();
  }
  // The station takes the last rename with the next write.
  WriteAndReadBack();
  std::string expected;
  for (int i = 0; i < 31; ++i) expected += "\u00e9";
  EXPECT_EQ(Text("prnR.[0].USB_PRINTER_NAME"), expected + "x");
}

// A station without RePr takes no edits of the boxes: they show its values
// but cannot be changed. Renames are pending at once all the same.
TEST_F(PrintersPageSimTest, WithoutRePrTheBoxesCannotBeChangedButRenamesArePending) {
  ServePrinterStation();
  ShowPrinters();
  ASSERT_NE(Box(C("bsRP")), nullptr);
  ASSERT_NE(Box(C("bsWP")), nullptr);
  EXPECT_TRUE(Box(C("bsRP"))->GetCheck() == BST_CHECKED);
  for (uint32_t code : {C("bsRP"), C("bsWP")}) {
    EXPECT_FALSE(Box(code)->IsWindowEnabled()) << PropertyCodeToString(code);
    EXPECT_FALSE(ui::test::Click(Box(code))) << PropertyCodeToString(code);
  }
  Rename(0, u"Office Laser");
  EXPECT_TRUE(printers_->StoreSettings());
  bool overWan = false;
  ASSERT_EQ(session_->GetBool(C("bsRP"), overWan), 0);
  EXPECT_TRUE(overWan) << "nothing stored without RePr";
  EXPECT_EQ(Value("prnR.[0].USB_PRINTER_NAME"), "<string>Office Laser</string>");
}

// Each sharing box, clicked, is written by Update and read back from the
// station as its bit of usbF (printer form) or RUfl (USB form).
struct SharingBoxCase {
  const char *name;
  bool usbForm;
  uint32_t box;
  const char *flags;
  int32_t bit;
  bool setAfter;
  uint32_t disabledAfter;  // a box the click disables, or 0
};

TEST_F(PrintersPageSimTest, AClickedSharingBoxReachesTheStation) {
  const SharingBoxCase cases[] = {
      {"printers over the WAN off", false, C("bsRP"), "usbF", kPrintersOverWan, false, C("bsWP")},
      {"printers announced", false, C("bsWP"), "usbF", kPrintersWideArea, true, 0},
      {"USB sharing off", true, C("bsUS"), "RUfl", kShareUSB, false, C("bsWU")},
      {"USB devices over the WAN off", true, C("bsWU"), "RUfl", kUSBOverWan, false, C("bsBU")},
      {"USB devices announced", true, C("bsBU"), "RUfl", kUSBWideArea, true, 0},
  };
  for (const SharingBoxCase &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.usbForm) {
      ServeUSBStation();
    } else {
      ServePrinterStation({C("RePr")});
    }
    ShowPrinters();
    ASSERT_NE(Box(c.box), nullptr);
    ASSERT_TRUE(Box(c.box)->IsWindowEnabled());
    ASSERT_TRUE(ui::test::Click(Box(c.box)));
    ui::test::Pump();
    if (c.disabledAfter) {
      EXPECT_FALSE(Box(c.disabledAfter)->IsWindowEnabled());
    }
    ASSERT_TRUE(printers_->Validate(true));
    ASSERT_TRUE(sheet_->CommitAllPages());
    EXPECT_TRUE(session_->HasUnsavedChanges()) << "Update would find no changes";
    WriteAndReadBack();
    EXPECT_EQ((Int(c.flags) & c.bit) != 0, c.setAfter) << c.flags << " " << Int(c.flags);
    CloseSheet();
  }
}

}  // namespace
