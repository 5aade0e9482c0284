// The disk, printer and music pages of reconfigure mode on stations read
// from the simulated station: the disk security modes offered and what Next
// stores or refuses, printer names edited in the list (the byte limit, a
// cancelled edit, keeping the settings), the WAN sharing box, and the
// speaker fields that follow the streaming box.
#include <string>
#include <vector>

#include "assistant/pages/melodrift_page.h"
#include "assistant/pages/printers_page.h"
#include "assistant/pages/storage_page.h"
#include "station/session/base_station_config_win.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"
#include "tests/support/printer_records.h"

namespace {

using four_char_codes::C;

// usbF: disks secured (with a password of their own or the device's), and
// printers shared over the WAN.
constexpr int32_t kDisksSecured = 0x40;
constexpr int32_t kPrintersOverWan = 0x2;

// Shared by the disk, printer and music tests. In reconfigure mode these pages open with the
// settings kept and their fields disabled, so a test that edits calls ChooseChange first.
class CategoryPagesTest : public AssistantPagesTest {
 protected:
  void ServeWith(const std::vector<const char *> &capabilities,
                 const std::function<void(SimStation &)> &shape) {
    // shape runs after the capabilities are set and may override them. Both are captured by
    // reference and are valid only during this call.
    Serve(kSimProductSRP, [&](SimStation &sim) {
      SetCapabilities(sim, capabilities);
      shape(sim);
    });
    // Has to be set before the page is shown, because the page opens with the keep and change
    // choices of this mode.
    assistant().reconfigureMode = true;
  }
  static void ChooseChange(AssistantConfigPage *page) {
    Press(Item(page, IDC_RECONFIGURE_CHANGE));
    EXPECT_TRUE(page->changeChosen);
  }
};

// ---- Disks ----

class StoragePageTest : public CategoryPagesTest {
 protected:
  // The security mode is not served directly; it follows from the flags and the password. Without
  // 0x40 it is 0 (accounts), with 0x40 and a password 1, with 0x40 and no password 2.
  AssistantStoragePage *ShowStorage(int32_t flags, const char *diskPassword) {
    ServeWith({"MSto", "DisF", "UsDb"}, [&](SimStation &sim) {
      SetNumber(sim, "usbF", flags);
      SetText(sim, "fssp", diskPassword);
      KVOwned none(KVArrayCreateStandard());
      ASSERT_EQ(sim.SetProperty(CodeOf("MaSt"), none.get()), 0);
    });
    return Show<AssistantStoragePage>("Stor");
  }
};

// flags and password shape the station; mode and offered are what the page must make of them.
struct DiskModeCase {
  const char *name;
  int32_t flags;
  const char *password;
  int32_t mode;
  std::vector<int32_t> offered;
};

class DiskModeTest : public StoragePageTest, public testing::WithParamInterface<DiskModeCase> {};

// Accounts (0) is offered only while it is the stored mode. A station in mode 1 or 2 gets just
// those two choices, so this page cannot switch it to accounts.
TEST_P(DiskModeTest, OnlyAStationSecuredWithAccountsOffersThem) {
  const DiskModeCase &c = GetParam();
  auto *page = ShowStorage(c.flags, c.password);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->accountsStored, c.mode == 0);
  EXPECT_EQ(Choices(Item(page, "bsFM")), c.offered);
  // The password pair exists only in mode 1; in the others the lookup gives null instead of a
  // hidden field.
  EXPECT_EQ(Item(page, "fssp") != nullptr, c.mode == 1);
  EXPECT_EQ(Item(page, IDC_DISK_PASSWORD_VERIFY) != nullptr, c.mode == 1);
  EXPECT_NE(Item(page, "bsGA"), nullptr);
  EXPECT_FALSE(Enabled(Item(page, "bsFM"))) << "kept until changed";
  ChooseChange(page);
  EXPECT_TRUE(Enabled(Item(page, "bsFM")));
  // The case name is part of the file name and of the test's name, so it must be unique and use
  // only letters, digits and underscores.
  Shot(std::string("assistant_storage_") + c.name + ".png");
}

INSTANTIATE_TEST_SUITE_P(Modes, DiskModeTest,
                         testing::Values(DiskModeCase{"accounts", 0, "", 0, {0, 1, 2}},
                                         DiskModeCase{"disk_password", kDisksSecured, "sesame", 1, {1, 2}},
                                         DiskModeCase{"device_password", kDisksSecured, "", 2, {1, 2}}),
                         [](const testing::TestParamInfo<DiskModeCase> &info) {
                           return std::string(info.param.name);
                         });

TEST_F(StoragePageTest, LeavingTheDiskPasswordModeClearsThePasswordOnNext) {
  auto *page = ShowStorage(kDisksSecured, "sesame");
  ASSERT_NE(page, nullptr);
  ChooseChange(page);
  // The pair disappears as soon as the mode is chosen, but the session changes only with Next.
  Choose(Item(page, "bsFM"), 2);
  EXPECT_EQ(Item(page, "fssp"), nullptr) << "the password pair goes with its mode";
  EXPECT_EQ(Choices(Item(page, "bsFM")), (std::vector<int32_t>{1, 2}));
  EXPECT_EQ(Next(page), "----");
  EXPECT_EQ(Int("bsFM"), 2);
  // Password and mode must go together: with 0x40 still set, a leftover password would make the
  // station read as mode 1 again.
  EXPECT_EQ(Text("fssp"), "");
}

// The refusal and the correction run on one page, to show that a refused Next leaves it usable.
TEST_F(StoragePageTest, AMismatchedDiskPasswordIsRefusedWithTheFieldFocused) {
  auto *page = ShowStorage(kDisksSecured, "sesame");
  ASSERT_NE(page, nullptr);
  ChooseChange(page);
  Retype(Item(page, "fssp"), u"one");
  Retype(Item(page, IDC_DISK_PASSWORD_VERIFY), u"two");
  ShownAlert alert;
  AnswerAlert(&alert);
  EXPECT_EQ(Next(page), "refused");
  EXPECT_EQ(alert.count, 1);
  EXPECT_TRUE(Focused(Item(page, "fssp")));
  EXPECT_EQ(Text("fssp"), "sesame");
  // The first field still holds the typed "one", so correcting the verify field alone makes the
  // pair equal.
  Retype(Item(page, IDC_DISK_PASSWORD_VERIFY), u"one");
  EXPECT_EQ(Next(page), "----");
  EXPECT_EQ(Text("fssp"), "one");
}

struct DiskWrittenCase {
  const char *name;
  int32_t flags;
  const char *password;  // the station's disk password
  int32_t mode;          // chosen
  const char16_t *typed;  // the disk password typed; null: none asked
  int32_t guestAccess;
};

class DiskWrittenTest : public StoragePageTest, public testing::WithParamInterface<DiskWrittenCase> {};

// The disk security, its password and guest access as Next leaves them,
// written and read back from the station.
TEST_P(DiskWrittenTest, TheDiskSettingsReachTheStation) {
  const DiskWrittenCase &c = GetParam();
  auto *page = ShowStorage(c.flags, c.password);
  ASSERT_NE(page, nullptr);
  // Must come before the choices below, as the lists are disabled while the settings are kept.
  ChooseChange(page);
  Choose(Item(page, "bsFM"), c.mode);
  // Lets pending messages run before the password fields are looked up; in the cases that type
  // one, they exist only once mode 1 is chosen.
  ui::test::Pump();
  if (c.typed) {
    Retype(Item(page, "fssp"), c.typed);
    Retype(Item(page, IDC_DISK_PASSWORD_VERIFY), c.typed);
  }
  Choose(Item(page, "bsGA"), c.guestAccess);
  EXPECT_EQ(Next(page), "----");
  WriteAndReadBack();
  EXPECT_EQ(StationInt("bsFM"), c.mode);
  // With nothing typed the old password has to be gone from the station too: the last case starts
  // with sesame and ends without one.
  EXPECT_EQ(StationText("fssp"), c.typed ? CString(c.typed).ToUtf8() : "");
  EXPECT_EQ(StationInt("bsGA"), c.guestAccess);
}

// Each case starts in a mode other than the one chosen (0 to 1, 2 to 1, 1 to 2), and each uses a
// different guest access value, 1, 2 and 0.
INSTANTIATE_TEST_SUITE_P(Modes, DiskWrittenTest,
                         testing::Values(DiskWrittenCase{"AccountsToDiskPassword", 0, "", 1, u"sesame2", 1},
                                         DiskWrittenCase{"DevicePasswordToDiskPassword", kDisksSecured, "", 1,
                                                         u"sesame2", 2},
                                         DiskWrittenCase{"DiskPasswordToDevicePassword", kDisksSecured,
                                                         "sesame", 2, nullptr, 0}),
                         [](const testing::TestParamInfo<DiskWrittenCase> &info) {
                           return std::string(info.param.name);
                         });

TEST_F(StoragePageTest, KeepingTheSettingsStoresNothing) {
  auto *page = ShowStorage(kDisksSecured, "");
  ASSERT_NE(page, nullptr);
  // ChooseChange is left out on purpose: Next with the settings kept goes on without writing to
  // the session.
  EXPECT_EQ(Next(page), "----");
  EXPECT_FALSE(session().HasUnsavedChanges());
}

// ---- Printers ----

class PrintersPageTest : public CategoryPagesTest {
 protected:
  // The station's printer records as it sends them.
  static void SetPrinters(SimStation &sim, const std::vector<PackedPrinter> &printers) {
    // The records travel as one block of bytes; the session gives access to them by field, as in
    // the paths passed to NameAt.
    const std::vector<uint8_t> bytes = PackPrinterRecords(printers);
    KVOwned data(KVDataCreate(nullptr, bytes.data(), static_cast<int32_t>(bytes.size())));
    ASSERT_EQ(sim.SetProperty(CodeOf("prnR"), data.get()), 0);
  }
  AssistantPrintersPage *ShowPrinters(bool shares, const std::vector<PackedPrinter> &printers,
                                      int32_t flags) {
    std::vector<const char *> capabilities = {"USB-", "wTHO"};
    // Without RePr the page shows no printer list, even when the station reports printers.
    if (shares) capabilities.push_back("RePr");
    ServeWith(capabilities, [&](SimStation &sim) {
      SetPrinters(sim, printers);
      SetNumber(sim, "usbF", flags);
    });
    return Show<AssistantPrintersPage>("Prnt");
  }
  // Gives null when the page has no list, because dynamic_cast passes a null pointer through; some
  // tests rely on that.
  static CListCtrl *List(CWnd *page) { return dynamic_cast<CListCtrl *>(Item(page, IDC_PRINTER_NAMES)); }
  // Edits row 0's name: typed and ended with Enter, or Escape.
  static void EditName(CWnd *page, const std::u16string &name, bool cancel = false) {
    CEdit *editor = List(page)->EditLabel(0);
    ASSERT_NE(editor, nullptr);
    // Emptied first, so that the typed text is the whole new name and not an addition to the old
    // one.
    editor->SetWindowText(u"");
    ui::test::Type(editor, name);
    ui::test::Type(editor, cancel ? u"\x1b" : u"\r");
    // Lets the end of the edit be handled before the caller reads the list.
    ui::test::Pump();
  }
  // Reads the name in the session, while GetItemText reads the one on screen. The two differ
  // between a rename and Next.
  std::string NameAt(const char *path) {
    std::string text;
    EXPECT_EQ(session().GetStringAtPath(path, &text), 0) << path;
    return text;
  }
  const std::vector<PackedPrinter> kTwo = {{"USB-1", "Laser", "Acme", "LX 1", true},
                                           {"USB-3", "Label Writer", "Tagit", "TW", true}};
};

TEST_F(PrintersPageTest, ANameIsEditedWithinItsByteLimit) {
  auto *page = ShowPrinters(true, kTwo, 0);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(List(page), nullptr);
  ASSERT_EQ(List(page)->GetItemCount(), 2);
  EXPECT_EQ(List(page)->GetItemText(0, 0).ToUtf8(), "Laser");
  // The second column joins the record's third and fourth fields with a space.
  EXPECT_EQ(List(page)->GetItemText(0, 1).ToUtf8(), "Acme LX 1");
  Shot("assistant_printers.png");
  ChooseChange(page);
  // The order matters, as each step starts from the name the last one left. The limit is 63 bytes
  // of UTF-8, not characters: 64 times x is rejected, and so is 32 times é at two bytes each,
  // while 63 times x is accepted. A rejected or cancelled edit brings back the previous name.
  const struct {
    std::u16string name;
    bool cancel;
    std::string shown;
  } steps[] = {{u"", false, "Laser"},  // an edit that ended without text
               {std::u16string(64, u'x'), false, "Laser"},
               {std::u16string(32, u'\u00e9'), false, "Laser"},  // 64 bytes
               {u"Office", true, "Laser"},
               {std::u16string(63, u'x'), false, std::string(63, 'x')},
               {u"Office Laser", false, "Office Laser"}};
  for (const auto &step : steps) {
    SCOPED_TRACE(step.name.size());
    EditName(page, step.name, step.cancel);
    EXPECT_EQ(List(page)->GetItemText(0, 0).ToUtf8(), step.shown);
  }
  EXPECT_EQ(NameAt("prnR.[0].USB_PRINTER_NAME"), "Laser") << "stored only by Next";
  EXPECT_EQ(Next(page), "----");
  EXPECT_EQ(NameAt("prnR.[0].USB_PRINTER_NAME"), "Office Laser");
  EXPECT_EQ(NameAt("prnR.[1].USB_PRINTER_NAME"), "Label Writer");
  WriteAndReadBack();
  EXPECT_EQ(StationText("prnR.[0].USB_PRINTER_NAME"), "Office Laser");
  EXPECT_EQ(StationText("prnR.[1].USB_PRINTER_NAME"), "Label Writer");
}

TEST_F(PrintersPageTest, KeepingTheSettingsDropsARename) {
  auto *page = ShowPrinters(true, kTwo, 0);
  ASSERT_NE(page, nullptr);
  ChooseChange(page);
  EditName(page, u"Office Laser");
  // Next puts the rename into the session first; otherwise choosing keep would have no stored
  // change to ask about and undo.
  ASSERT_EQ(Next(page), "----");
  ASSERT_EQ(NameAt("prnR.[0].USB_PRINTER_NAME"), "Office Laser");
  ShownAlert discard;
  // Set up before the press, since the question comes up while the press is being handled.
  AnswerAlert(&discard);
  Press(Item(page, IDC_RECONFIGURE_KEEP));
  EXPECT_EQ(discard.count, 1) << "the change is asked about";
  EXPECT_EQ(NameAt("prnR.[0].USB_PRINTER_NAME"), "Laser");
  // The list is looked up again after the switch, so the check does not depend on the earlier
  // control.
  ASSERT_NE(List(page), nullptr);
  EXPECT_EQ(List(page)->GetItemText(0, 0).ToUtf8(), "Laser");
}

TEST_F(PrintersPageTest, WithoutSharingNeitherListNorText) {
  auto *page = ShowPrinters(false, kTwo, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(List(page), nullptr);
  // The text is missing as well, unlike on a station that shares but has no printer connected,
  // where it says so.
  EXPECT_EQ(page->layout.FindTextBlock("PrintersDescription", false), nullptr);
}

TEST_F(PrintersPageTest, NoneConnectedSaysSo) {
  auto *page = ShowPrinters(true, {}, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(List(page), nullptr);
  CWnd *text = page->layout.FindTextBlock("PrintersDescription", false);
  ASSERT_NE(text, nullptr);
  EXPECT_NE(TextOf(text).find("No USB printers are connected"), std::string::npos);
  Shot("assistant_printers_none.png");
}

TEST_F(PrintersPageTest, TheWANBoxOnlyWhenSharingOverTheWANIsOn) {
  auto *page = ShowPrinters(true, kTwo, 0);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Item(page, "bsRP"), nullptr);
}

TEST_F(PrintersPageTest, UntickingWANSharingUnticksAndDisablesTheWideAreaBox) {
  // The 0x2 bit makes the bsRP box appear, and it opens ticked.
  auto *page = ShowPrinters(true, kTwo, kPrintersOverWan);
  ASSERT_NE(page, nullptr);
  ASSERT_NE(Item(page, "bsRP"), nullptr);
  EXPECT_TRUE(Ticked(Item(page, "bsRP")));
  ChooseChange(page);
  CWnd *wideArea = Item(page, "bsWP");
  ASSERT_NE(wideArea, nullptr);
  EXPECT_TRUE(Enabled(wideArea));
  Press(Item(page, "bsRP"));
  EXPECT_FALSE(Enabled(wideArea));
  // The dependent box is cleared and not just greyed, so it does not stay ticked after the sharing
  // it relies on is off.
  EXPECT_FALSE(Ticked(wideArea));
  Shot("assistant_printers_wan.png");
}

// ---- Music ----

TEST_F(CategoryPagesTest, UntickingMelodriftDisablesTheSpeakerFields) {
  ServeWith({"RsIN", "afup", "SySt", "mDft"}, [](SimStation &sim) {
    for (const char *code : {"auPr", "auRR", "aWan"}) {
      // A property that does not accept a boolean returns an error and is then set as the number
      // 1, so the loop serves both kinds.
      if (sim.SetProperty(CodeOf(code), kKVBooleanTrue) != 0) SetNumber(sim, code, 1);
    }
    SetText(sim, "auNN", "Kitchen");
    SetText(sim, "auNP", "tune1234");
  });
  auto *page = Show<AssistantMelodriftPage>("MeDr");
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(Shown(Item(page, 1463)));
  EXPECT_FALSE(Enabled(Item(page, "auNN"))) << "kept until changed";
  ChooseChange(page);
  for (const char *code : {"auRR", "auNN", "auNP", "aWan"}) EXPECT_TRUE(Enabled(Item(page, code))) << code;
  EXPECT_TRUE(Ticked(Item(page, "aWan")));
  Shot("assistant_melodrift.png");
  Press(Item(page, "auRR"));
  // auRR is left out here: it is the box just pressed, and the other three follow it.
  for (const char *code : {"auNN", "auNP", "aWan"}) EXPECT_FALSE(Enabled(Item(page, code))) << code;
  EXPECT_FALSE(Ticked(Item(page, "aWan")));
  EXPECT_EQ(Next(page), "----");
  // Starts as the opposite of the expected value, so the check cannot pass on a variable that was
  // never filled.
  bool streaming = true;
  ASSERT_EQ(session().GetBool(C("auRR"), streaming), 0);
  EXPECT_FALSE(streaming);
  Shot("assistant_melodrift_off.png");
  WriteAndReadBack();
  bool overEthernet = true;
  // kModeDevice reads the values the station holds after the write, where the call above read the
  // session's edited ones.
  ASSERT_EQ(session().GetBool(C("auRR"), streaming, kModeDevice), 0);
  ASSERT_EQ(session().GetBool(C("aWan"), overEthernet, kModeDevice), 0);
  EXPECT_FALSE(streaming);
  EXPECT_FALSE(overEthernet);
  // Turning streaming off disables the name field but does not erase the name.
  EXPECT_EQ(StationText("auNN"), "Kitchen");
}

// The speaker password typed twice differently is refused with the field
// focused and nothing stored; typed alike it reaches the station.
TEST_F(CategoryPagesTest, MismatchedSpeakerPasswordsAreRefused) {
  ServeWith({"RsIN", "afup", "SySt", "mDft"}, [](SimStation &sim) {
    if (sim.SetProperty(CodeOf("auRR"), kKVBooleanTrue) != 0) SetNumber(sim, "auRR", 1);
    SetText(sim, "auNN", "Kitchen");
    SetText(sim, "auNP", "tune1234");
  });
  auto *page = Show<AssistantMelodriftPage>("MeDr");
  ASSERT_NE(page, nullptr);
  ChooseChange(page);
  // The helper types two different passwords and continues; the verify field it returns is the one
  // corrected below.
  CWnd *verify = TypeMismatchAndContinue(page, "auNP", u"melody01", u"melody02");
  ASSERT_NE(verify, nullptr);
  EXPECT_EQ(Text("auNP"), "tune1234") << "nothing stored";
  // The first field still holds melody01, so this alone makes the pair match.
  Retype(verify, u"melody01");
  EXPECT_EQ(Next(page), "----");
  WriteAndReadBack();
  EXPECT_EQ(StationText("auNP"), "melody01");
}

TEST_F(CategoryPagesTest, KeepingTheMusicSettingsStoresNothing) {
  ServeWith({"RsIN", "afup", "SySt", "mDft"}, [](SimStation &sim) { SetText(sim, "auNN", "Kitchen"); });
  auto *page = Show<AssistantMelodriftPage>("MeDr");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Next(page), "----");
  EXPECT_FALSE(session().HasUnsavedChanges());
}

}  // namespace
