// The name and password page on stations read from the simulated station:
// what a new and a configured station show, what Next refuses (alert, page
// kept, nothing stored), the factory password by system status and mode,
// the internal disk's name, the disk password box, and problem mode.
#include "app/display/owned_names.h"
#include "app/display/product_names.h"
#include "app/password/password_request_dialog.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/base_password_page.h"
#include "platform/res/res_table_ids.h"
#include "station/common/station_constants.h"
#include "station/session/base_station_config_win.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"

namespace {

using four_char_codes::C;

constexpr size_t kNameLimit = 32;  // syNm's catalogue maximum

// Each test serves a station first and shows the page afterwards, since what the page opens with
// depends on the properties set on the station.
class BasePasswordPageTest : public AssistantPagesTest {
 protected:
  // A station of these capabilities, unconfigured when asked.
  void ServeStation(std::initializer_list<const char *> capabilities, bool unconfigured,
                    const std::function<void(SimStation &)> &shape = nullptr) {
    // The arguments are captured by reference, so this callback is valid only while ServeStation
    // runs.
    Serve(kSimProductSRP, [&](SimStation &sim) {
      SetCapabilities(sim, capabilities);
      // A fixed address, because the saved-password case gives the session an identity with this
      // same WAN MAC and the two have to agree.
      SetText(sim, "waMA", "00:11:24:AB:CD:F0");
      if (unconfigured) SetNumber(sim, "syFl", kUnconfiguredFlag);
      // Runs last, so a test can override what was set above. A null std::function tests false,
      // which makes shape optional.
      if (shape) shape(sim);
    });
  }
  AssistantBasePasswordPage *ShowPage() { return Show<AssistantBasePasswordPage>("BaPW"); }
  // The verify field has no code of its own; it is found through the code of the password it
  // repeats.
  static CWnd *Verify(AssistantBasePasswordPage *page, const char *code) {
    return page->layout.FindVerifyField(CodeOf(code));
  }
  // Both password fields of the code typed anew.
  static void TypePair(AssistantBasePasswordPage *page, const char *code, const char16_t *first,
                       const char16_t *second) {
    Retype(Item(page, code), first);
    Retype(Verify(page, code), second);
  }
  static CString Factory() { return CString(StationConstants_Get()->factoryPassword); }
  // A configured station (a set-up time) reporting the factory password.
  static void ReportFactoryPassword(SimStation &sim) {
    SetNumber(sim, "ctim", 1700000000);
    ReportIgnoreList(sim);
    EXPECT_TRUE(SimProfile_SetProblems(&sim, {C("pubP")}));
  }
};

// The first two flags shape the station and the saved state; ticked and verifyFilled are what the
// page must then show.
struct OpenCase {
  const char *name;
  bool unconfigured;
  bool remembered;  // a password saved for the station
  bool ticked;      // the remember box
  bool verifyFilled;
};

class BasePasswordOpenTest : public BasePasswordPageTest, public testing::WithParamInterface<OpenCase> {};

TEST_P(BasePasswordOpenTest, NewAndConfiguredStationsOpenWithTheirNames) {
  const OpenCase &c = GetParam();
  ServeStation({"RsIN", "afup", "SySt"}, c.unconfigured, [](SimStation &sim) { SetText(sim, "syPW", kPassword); });
  if (c.remembered) {
    // The session knows the station by its WAN MAC, as one from the list does.
    BaseStation identity;
    ASSERT_EQ(identity.SetStringProperty(C("waMA"), "00:11:24:AB:CD:F0", kModeDevice), 0);
    session().SetDevice(&identity);
    // Saved before the page is shown, as the remember box is judged on opening: the configured
    // station that skips this block expects it clear.
    ASSERT_EQ(assistant().StorePassword(&session(), kPassword), 0);
  }
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  CString product;
  ProductNameForModel(static_cast<int32_t>(kSimProductSRP), &product, true);
  CString owned;
  MakeUserOwnedName(product, &owned, kNameLimit);
  // A new station is offered a name made from the user and the product. When none can be made, or
  // the station is configured, the name it reports stays.
  const std::string expectedName = c.unconfigured && !owned.IsEmpty() ? owned.ToUtf8() : "Attic";
  EXPECT_EQ(TextOf(Item(page, "syNm")), expectedName);
  EXPECT_EQ(Ticked(Item(page, kRememberPasswordBoxId)), c.ticked);
  EXPECT_EQ(TextOf(Item(page, "syPW")), kPassword);
  // Both kinds of station show the password in the first field. Only a configured one has it
  // repeated here; on a new one the user must type it.
  EXPECT_EQ(TextOf(Verify(page, "syPW")), c.verifyFilled ? kPassword : "");
  // No disk password on a station without shared disks.
  EXPECT_EQ(Item(page, IDC_USE_DISK_PASSWORD), nullptr);
  EXPECT_NE(ui::test::Dump(page).find("share your Internet connection"), std::string::npos);
  // The file name depends only on unconfigured, so the second configured case would overwrite the
  // picture of the first.
  if (!c.remembered) {
    Shot(c.unconfigured ? "assistant_base_password_new.png" : "assistant_base_password_configured.png");
  }
}

// The new station opens with the box ticked though nothing is saved; on the configured ones the
// tick follows the saved password.
INSTANTIATE_TEST_SUITE_P(Cases, BasePasswordOpenTest,
                         testing::Values(OpenCase{"NewStation", true, false, true, false},
                                         OpenCase{"ConfiguredNothingSaved", false, false, false, true},
                                         OpenCase{"ConfiguredPasswordSaved", false, true, true, true}),
                         [](const testing::TestParamInfo<OpenCase> &info) { return std::string(info.param.name); });

TEST_F(BasePasswordPageTest, NextRefusesAnEmptyNameOrUnequalPasswordsAndStoresNothing) {
  struct Case {
    const char *name;
    const char16_t *stationName;
    const char16_t *password;
    const char16_t *verify;
    const char *alertPart;
    const char *focused;
  } cases[] = {
      {"empty name", u"", u"s3cret!", u"s3cret!", "name is required", "syNm"},
      {"unequal passwords", u"Loft", u"s3cret!", u"s3cret?", "", "syPW"},
      {"empty password", u"Loft", u"", u"", "", "syPW"},
  };
  ServeStation({"RsIN", "afup", "SySt"}, true);
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  // One page serves all cases, because a refused Next keeps it open. Each round therefore retypes
  // the name and both passwords.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Retype(Item(page, "syNm"), c.stationName);
    TypePair(page, "syPW", c.password, c.verify);
    ShownAlert alert;
    // Set up before Next, as the alert comes up while Next is still running.
    AnswerAlert(&alert);
    EXPECT_EQ(Next(page), "refused");
    EXPECT_EQ(alert.count, 1);
    EXPECT_NE(alert.message.find(c.alertPart), std::string::npos) << alert.message;
    EXPECT_TRUE(Focused(Item(page, c.focused)));
    EXPECT_FALSE(session().HasUnsavedChanges());
    // In the unequal case the name Loft is acceptable by itself, yet it must not be stored: all
    // fields are checked before the first one is written.
    EXPECT_EQ(Text("syNm"), "Attic");
  }
}

struct FactoryCase {
  const char *name;
  bool systemStatus;
  bool reconfigure;
  UINT answer;  // of the unresolved-problem prompt (0: none expected)
  const char *next;
  bool alerted;
};

class BasePasswordFactoryTest : public BasePasswordPageTest, public testing::WithParamInterface<FactoryCase> {};

// A station with system status reports the problem pubP, and Next prompts about it; one without
// gets a plain alert and a refusal. Reconfigure mode lets the factory password through with
// neither.
TEST_P(BasePasswordFactoryTest, TheFactoryPasswordIsKeptOnlyWhenTheStationOrTheModeAllowsIt) {
  const FactoryCase &c = GetParam();
  if (c.systemStatus) {
    ServeStation({"RsIN", "afup", "SySt"}, false, ReportFactoryPassword);
    // Comes after serving, so that the list can take in the pubP problem the station reports.
    assistant().BuildProblemList();
  } else {
    ServeStation({"RsIN", "afup"}, false);
  }
  // Set before the page is shown, because the keep and change choices clicked below belong to the
  // page of this mode.
  assistant().reconfigureMode = c.reconfigure;
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  // The change chosen as the user does, which enables the fields.
  if (c.reconfigure) {
    ASSERT_TRUE(ui::test::Click(page->GetDlgItem(IDC_RECONFIGURE_CHANGE)));
  }
  TypePair(page, "syPW", Factory().GetString(), Factory().GetString());
  const std::string before = Text("syPW");
  session().SaveEditsSnapshot();
  ShownAlert alert;
  int prompts = 0;
  if (c.answer) {
    // The handler holds references to prompts and c, so both must outlive the Next call that
    // raises the prompt.
    ui::test::OnNextModal([&prompts, &c](CDialog *dialog) {
      ++prompts;
      EXPECT_TRUE(ui::test::Click(dialog->GetDlgItem(c.answer)));
    });
  }
  if (c.alerted) AnswerAlert(&alert);
  EXPECT_EQ(Next(page), c.next);
  EXPECT_EQ(prompts, c.answer ? 1 : 0);
  EXPECT_EQ(alert.count, c.alerted ? 1 : 0);
  if (c.alerted) {
    EXPECT_EQ(alert.message, LocalizedText(kPageTitlesTable, "ConfirmPublicPassword1").ToUtf8());
  }
  // Acceptance and storing go together. StatusUserStays ends as refused and keeps the earlier
  // password, while StatusUserIgnoresTheProblem goes on to RJCC with the factory password stored.
  EXPECT_EQ(Text("syPW"), std::string(c.next) == "refused" ? before : Factory().ToUtf8());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BasePasswordFactoryTest,
    // The warning's OK stays on the page; its other button ignores the problem.
    testing::Values(FactoryCase{"StatusUserStays", true, false, IDOK, "refused", false},
                    FactoryCase{"StatusUserIgnoresTheProblem", true, false, IDCANCEL, "RJCC", false},
                    FactoryCase{"NoStatus", false, false, 0, "refused", true},
                    FactoryCase{"NoStatusReconfigure", false, true, 0, "----", false}),
    [](const testing::TestParamInfo<FactoryCase> &info) { return std::string(info.param.name); });

struct DiskNameCase {
  const char *name;
  const char *typed;
  const char *disk;  // null: the disk product's short name
};

class BasePasswordDiskNameTest : public BasePasswordPageTest, public testing::WithParamInterface<DiskNameCase> {};

// One typed name goes to three properties. The station (syNm) and the speaker (auNN) take it
// unchanged, while the disk (IDNm) takes it without colons or falls back to the disk product's
// name.
TEST_P(BasePasswordDiskNameTest, TheInternalDiskAndTheSpeakerTakeTheStationsName) {
  CString diskProduct;
  ProductNameForModel(106, &diskProduct, true);
  const DiskNameCase &c = GetParam();
  ServeStation({"RsIN", "afup", "SySt", "IntD", "mDft"}, true, [](SimStation &sim) {
    KVTypeRef yes = kKVBooleanTrue;
    // A failing ASSERT here leaves only the lambda; the failure is recorded, but the test body
    // goes on.
    ASSERT_EQ(sim.SetProperty(CodeOf("auPr"), yes), 0);
  });
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  // A station with a disk is described without the music.
  EXPECT_EQ(ui::test::Dump(page).find("remote speakers"), std::string::npos);
  // Set as a whole: typing would drop the control byte.
  Item(page, "syNm")->SetWindowText(CString(c.typed));
  TypePair(page, "syPW", u"n3w-pass", u"n3w-pass");
  EXPECT_EQ(Next(page), "RJCC");
  EXPECT_EQ(Text("syNm"), c.typed);
  EXPECT_EQ(Text("IDNm"), c.disk ? std::string(c.disk) : diskProduct.ToUtf8());
  EXPECT_EQ(Text("auNN"), c.typed);
}

// The disk name holds at most 27 bytes, so 27 letters are kept and 28 give the product name.
// Colons are dropped, which turns Loft:Attic: into LoftAttic. A control byte or one outside ASCII
// is not stripped; it rejects the whole name.
INSTANTIATE_TEST_SUITE_P(
    Cases, BasePasswordDiskNameTest,
    testing::Values(DiskNameCase{"ColonsRemoved", "Loft:Attic:", "LoftAttic"},
                    DiskNameCase{"TwentySevenBytesKept", "ddddddddddddddddddddddddddd", "ddddddddddddddddddddddddddd"},
                    DiskNameCase{"TwentyEightBytes", "dddddddddddddddddddddddddddd", nullptr},
                    DiskNameCase{"ByteOutsideASCII", "Caf\xC3\xA9", nullptr},
                    DiskNameCase{"ControlByte", "Loft\tAttic", nullptr}),
    [](const testing::TestParamInfo<DiskNameCase> &info) { return std::string(info.param.name); });

TEST_F(BasePasswordPageTest, ASpeakerNameIsCutToItsLimitAtACharacterBoundary) {
  ServeStation({"RsIN", "afup", "SySt", "mDft"}, true, [](SimStation &sim) {
    ASSERT_EQ(sim.SetProperty(CodeOf("auPr"), kKVBooleanTrue), 0);
  });
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  // The same capabilities plus a disk drop this text, as the disk name test checks.
  EXPECT_NE(ui::test::Dump(page).find("remote speakers"), std::string::npos);
  // 49 bytes and a two-byte character: the character does not fit in 50.
  const std::string typed = std::string(49, 'm') + "\xC3\xA9";
  // The temporary CString lives until the end of the statement, so the pointer stays valid for the
  // call.
  Retype(Item(page, "syNm"), CString(typed.c_str()).GetString());
  TypePair(page, "syPW", u"n3w-pass", u"n3w-pass");
  EXPECT_EQ(Next(page), "RJCC");
  EXPECT_EQ(Text("auNN"), std::string(49, 'm'));
}

struct DiskPasswordCase {
  const char *name;
  bool tick;
  const char16_t *disk;
  const char16_t *diskVerify;
  const char *next;
  int32_t mode;  // bsFM afterwards
  const char *fssp;
};

class BasePasswordDiskPasswordTest : public BasePasswordPageTest,
                                     public testing::WithParamInterface<DiskPasswordCase> {};

// Ticked, the disks keep a password of their own (bsFM 1); unticked, they use the station's
// password (bsFM 2) and the disk password is cleared.
TEST_P(BasePasswordDiskPasswordTest, TheDiskPasswordBoxChoosesHowDisksAreSecured) {
  const DiskPasswordCase &c = GetParam();
  // Shared disks secured by a disk password of their own: bsFM 1.
  ServeStation({"RsIN", "afup", "SySt", "MSto"}, false, [](SimStation &sim) {
    // The station reads as bsFM 1 through two properties together: this bit of usbF and a disk
    // password in fssp.
    SetNumber(sim, "usbF", 0x40);
    SetText(sim, "fssp", "old");
  });
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->diskPasswordOffered());
  // bsFM 1 ticks the box and shows the pair, its verify field filled.
  EXPECT_TRUE(Ticked(Item(page, IDC_USE_DISK_PASSWORD)));
  EXPECT_TRUE(Shown(Item(page, "fssp")));
  EXPECT_EQ(TextOf(Verify(page, "fssp")), "old");
  if (!c.tick) {
    // The box opened ticked, so one press unticks it.
    Press(Item(page, IDC_USE_DISK_PASSWORD));
    EXPECT_FALSE(Shown(Item(page, "fssp")));
    EXPECT_FALSE(Shown(Verify(page, "fssp")));
  }
  // Typed in the unticked case too: there the pair is hidden, not removed, and can still be found.
  TypePair(page, "fssp", c.disk, c.diskVerify);
  TypePair(page, "syPW", u"n3w-pass", u"n3w-pass");
  ShownAlert alert;
  if (std::string(c.next) == "refused") AnswerAlert(&alert);
  EXPECT_EQ(Next(page), c.next);
  EXPECT_EQ(Int("bsFM"), c.mode);
  EXPECT_EQ(Text("fssp"), c.fssp);
}

// TickedUnequal types d1sk against d2sk, so Next refuses and both the mode and the password stay
// as served, 1 and old.
INSTANTIATE_TEST_SUITE_P(
    Cases, BasePasswordDiskPasswordTest,
    testing::Values(DiskPasswordCase{"Unticked", false, u"", u"", "RJCC", 2, ""},
                    DiskPasswordCase{"Ticked", true, u"d1sk", u"d1sk", "RJCC", 1, "d1sk"},
                    DiskPasswordCase{"TickedUnequal", true, u"d1sk", u"d2sk", "refused", 1, "old"}),
    [](const testing::TestParamInfo<DiskPasswordCase> &info) { return std::string(info.param.name); });

TEST_F(BasePasswordPageTest, ProblemModeAsksOnlyForTheNewPassword) {
  ServeStation({"RsIN", "afup", "SySt"}, false, ReportFactoryPassword);
  // Puts the assistant into problem mode from what the station reports. It has to precede both
  // NextProblemPage and the showing of the page, which takes its own problemMode from it.
  ASSERT_TRUE(assistant().UpdateProblemState());
  ASSERT_EQ(assistant().NextProblemPage(), C("BaPW"));
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(page->problemMode);
  EXPECT_EQ(Item(page, "syNm"), nullptr);
  EXPECT_NE(Item(page, "syPW"), nullptr);
  EXPECT_NE(Item(page, kRememberPasswordBoxId), nullptr);
  EXPECT_EQ(page->layout.FindTextBlock("genericBasePasswordHeader", false), nullptr);
  EXPECT_EQ(ui::test::Dump(page).find("share your Internet connection"), std::string::npos);
  Shot("assistant_base_password_problem.png");
  TypePair(page, "syPW", u"n3w-pass", u"n3w-pass");
  EXPECT_EQ(Next(page), "PrbS");
  EXPECT_EQ(Text("syPW"), "n3w-pass");
  // Storing a different password is what settles pubP, so it counts as changed and not as skipped
  // or ignored.
  EXPECT_EQ(assistant().GetProblemResolution(C("pubP")), kProblemConfigChanged);
}

TEST_F(BasePasswordPageTest, ReconfigureModeEnablesTheFieldsWithTheChangeChoice) {
  ServeStation({"RsIN", "afup", "SySt", "MSto"}, false);
  assistant().reconfigureMode = true;
  auto *page = ShowPage();
  ASSERT_NE(page, nullptr);
  // Not the factory password: the secure prompt; no disk password here.
  EXPECT_NE(page->layout.FindTextBlock("ReconfigureBasePasswordSecurePrompt", false), nullptr);
  EXPECT_EQ(Item(page, IDC_USE_DISK_PASSWORD), nullptr);
  // Keep comes first and change second, so the controls are seen disabled and then enabled on the
  // same page.
  for (bool change : {false, true}) {
    page->CheckRadioButton(IDC_RECONFIGURE_KEEP, IDC_RECONFIGURE_CHANGE,
                           change ? IDC_RECONFIGURE_CHANGE : IDC_RECONFIGURE_KEEP);
    // CheckRadioButton only moves the mark and sends no click, so the handler is called directly.
    page->OnChangeChoiceChanged(change);
    // The caption of the name field is in the list as well, since it is greyed together with the
    // field.
    for (CWnd *control : {Item(page, "syNm"), Item(page, "syPW"), Item(page, kRememberPasswordBoxId),
                          page->layout.FindTextBlock("genericEnterName", false)}) {
      ASSERT_NE(control, nullptr);
      EXPECT_EQ(Enabled(control), change);
    }
  }
}

}  // namespace
