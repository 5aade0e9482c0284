// The reset options on a station reset to its defaults (ctim 0): what it
// offers with a stored restore profile or with profiles, the proposed
// names, which profile each choice restores or creates, Cancel, and the
// alert when the chosen operation fails.
#include <gtest/gtest.h>

#include <functional>

#include "app/controls/combo_helpers.h"
#include "app/strings/shared_resource_wrangler.h"
#include "app/profiles/profile_dialogs.h"
#include "platform/res/res_table_ids.h"
#include "tests/manual/profiles/profile_sim_fixture.h"

namespace {

using four_char_codes::C;
using Names = std::vector<std::string>;

constexpr UINT kProfileError = 270;
// The dialog leaves out the controls of choices it does not offer, so looking up these ids shows
// which ones it does.
constexpr UINT kAllChoices[] = {IDC_RESET_RESTORE, IDC_RESET_REPLACE, IDC_RESET_SAVE_PREVIOUS, IDC_RESET_NEW_PROFILE};

class ResetOptionsTest : public ProfileSimTest {
 protected:
  // The zero has to be on the station before the read, because the dialog works from what the
  // session has read. The inherited profiles are A, with station name "Attic", and B, with "Barn";
  // B is the current one.
  void SetUp() override {
    ProfileSimTest::SetUp();
    SetStationNumber(C("ctim"), 0);
    ReadInUse();
  }
  // Read, with the profiles in use. The model reports them in use only
  // once the list was changed, not yet for a list read with entries.
  void ReadInUse() {
    Read();
    Model()->profilesChanged = true;
  }
  // Packs the codes as four bytes each, highest byte first: 0x01020304 becomes 01 02 03 04, and
  // five codes make 20 bytes. The order is spelled out by shifts, so it does not depend on the
  // machine's byte order.
  void SetFeatures(const std::vector<uint32_t> &codes) {
    std::vector<uint8_t> bytes;
    for (uint32_t code : codes) {
      for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(code >> shift));
    }
    KVOwned feat(KVDataCreate(nullptr, bytes.data(), static_cast<int32_t>(bytes.size())));
    ASSERT_EQ(station_.SetProperty(C("feat"), feat.get()), 0);
  }
  // A station without profiles in use that kept its settings from before
  // the reset.
  void MakeRecovered() {
    SetFeatures({C("RsIN"), C("afup"), C("SySt"), C("Prof"), C("rsPr")});
    // The profile list is empty and the earlier settings sit beside it under restoreProfile. Their
    // station name "Loft" is what later checks look for to tell restored settings from defaults.
    SetStationProfiles("{profiles=[]restoreProfile={name=Before;syNm=Loft;}}");
    Read();
    // A read keeps the model's flag that SetUp set.
    Model()->profilesChanged = false;
  }
  // The handler is queued first because the dialog call does not return until the dialog closes.
  // body must therefore end by clicking OK or Cancel. A handler still pending afterwards would
  // mean that no dialog opened and that none of the expectations inside body ran.
  void Run(const std::function<void(CDialog *dialog)> &body) {
    ui::test::OnNextModal([&body](CDialog *dialog) { body(dialog); });
    RunResetOptionsDialog(session_.get());
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  }
  // Results follow the order of kAllChoices, not the layout of the dialog, so expected lists have
  // to be written in that order.
  static std::vector<UINT> Choices(CDialog *dialog) {
    std::vector<UINT> shown;
    for (UINT id : kAllChoices) {
      if (dialog->GetDlgItem(id)) shown.push_back(id);
    }
    return shown;
  }
  static Names ListItems(CDialog *dialog) {
    Names items;
    // Without the list control the cast gives null and the result is empty, the same as for a list
    // with no rows.
    auto *combo = dynamic_cast<CComboBox *>(dialog->GetDlgItem(IDC_RESET_PROFILE_LIST));
    for (int i = 0; combo && i < combo->GetCount(); ++i) {
      CString text;
      combo->GetLBText(i, text);
      items.push_back(text.ToUtf8());
    }
    return items;
  }
  static std::string Field(CDialog *dialog) {
    std::string text;
    GetControlTextUTF8(dialog, IDC_RESET_PROFILE_NAME, &text);
    return text;
  }
  static void Choose(CDialog *dialog, UINT id) { ui::test::Click(dialog->GetDlgItem(id)); }
  // Reads the session's value, which may differ from the station's until the session is read
  // again.
  std::string StationName() {
    std::string name;
    EXPECT_EQ(session_->GetString(C("syNm"), name, 0), 0);
    return name;
  }
  static std::string Localized(const char *key) { return LocalizedText(kGeneralTextsTable, key).ToUtf8(); }
};

TEST_F(ResetOptionsTest, ARecoveredStationOffersToRestoreOrKeepTheDefaults) {
  MakeRecovered();
  Run([](CDialog *dialog) {
    EXPECT_EQ(Choices(dialog), (std::vector<UINT>{IDC_RESET_RESTORE, IDC_RESET_SAVE_PREVIOUS}));
    EXPECT_EQ(dialog->GetDlgItem(IDC_RESET_PROFILE_LIST), nullptr);
    EXPECT_EQ(Field(dialog), Localized("RecoveredSettings"));
    // Restoring is preselected, so pressing OK straight away brings the old settings back. The
    // name field matters just for the other choice and is enabled along with it.
    EXPECT_EQ(GetCheckState(dialog, IDC_RESET_RESTORE), BST_CHECKED);
    EXPECT_FALSE(IsControlEnabled(dialog, IDC_RESET_PROFILE_NAME));
    Choose(dialog, IDC_RESET_SAVE_PREVIOUS);
    EXPECT_TRUE(IsControlEnabled(dialog, IDC_RESET_PROFILE_NAME));
    Choose(dialog, IDC_RESET_RESTORE);
    EXPECT_FALSE(IsControlEnabled(dialog, IDC_RESET_PROFILE_NAME));
    EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("reset_options_recovered.png")));
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  EXPECT_EQ(StationName(), "Loft");
}

TEST_F(ResetOptionsTest, KeepingTheDefaultsSavesThePreviousSettingsAsAProfile) {
  MakeRecovered();
  // Taken before the dialog runs, since afterwards it could no longer be told whether the name had
  // changed.
  const std::string defaults = StationName();
  Run([](CDialog *dialog) {
    Choose(dialog, IDC_RESET_SAVE_PREVIOUS);
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  EXPECT_EQ(StationName(), defaults);
  const Names names = ModelNames();
  // Starting from no profiles, this choice creates two: the defaults now in use at index 0 and the
  // earlier settings at index 1, the latter carrying "Loft".
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[0], Localized("DefaultSettings"));
  EXPECT_EQ(names[1], Localized("RecoveredSettings"));
  std::string saved;
  EXPECT_EQ(session_->GetStringAtPath("Prof.profiles.[1].syNm", &saved, 0), 0);
  EXPECT_EQ(saved, "Loft");
}

TEST_F(ResetOptionsTest, AFullListOffersRestoreAndReplaceOnlyAndOpensOnTheCurrentProfile) {
  // With A and B present, a limit of 2 leaves no room, so the choice that would add a profile must
  // be absent together with its name field.
  SetStationNumber(C("maPr"), 2);
  ReadInUse();
  Run([](CDialog *dialog) {
    EXPECT_EQ(Choices(dialog), (std::vector<UINT>{IDC_RESET_RESTORE, IDC_RESET_REPLACE}));
    EXPECT_EQ(dialog->GetDlgItem(IDC_RESET_PROFILE_NAME), nullptr);
    EXPECT_EQ(ListItems(dialog), (Names{"A", "B"}));
    EXPECT_EQ(GetComboSelection(dialog, IDC_RESET_PROFILE_LIST), 1);
    EXPECT_TRUE(IsControlEnabled(dialog, IDC_RESET_PROFILE_LIST));
    Choose(dialog, IDC_RESET_REPLACE);
    EXPECT_FALSE(IsControlEnabled(dialog, IDC_RESET_PROFILE_LIST));
    // Going back to Restore enables the list again before a row is picked. Row 0 is A, so OK must
    // give "Attic" and make index 0 current, although the dialog opened on index 1.
    Choose(dialog, IDC_RESET_RESTORE);
    ui::test::ChooseComboItem(dialog->GetDlgItem(IDC_RESET_PROFILE_LIST), 0);
    EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("reset_options_full.png")));
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  EXPECT_EQ(StationName(), "Attic");
  EXPECT_EQ(BaseStationHandle_GetCurrentProfileIndex(session_->GetHandle()), 0);
}

TEST_F(ResetOptionsTest, ANewProfileUnderATakenNameGetsAUniqueVariant) {
  // B already carries the localized default name, passed as an argument since its text depends on
  // the language. The proposal must then be a variant of it.
  SetStationProfiles("{profiles=[{name=A;syNm=Attic;}{name=%ssyNm=Barn;}]currentProfile=%i}",
                     Localized("DefaultSettings").c_str(), 1);
  ReadInUse();
  Run([this](CDialog *dialog) {
    EXPECT_EQ(Choices(dialog), (std::vector<UINT>{IDC_RESET_RESTORE, IDC_RESET_REPLACE, IDC_RESET_NEW_PROFILE}));
    std::string proposed = Field(dialog);
    EXPECT_NE(proposed, Localized("DefaultSettings"));
    // rfind with position 0 can match at the start only, so this tests for a prefix without fixing
    // how the variant is formed.
    EXPECT_EQ(proposed.rfind(Localized("DefaultSettings"), 0), 0u) << proposed;
    Choose(dialog, IDC_RESET_NEW_PROFILE);
    EXPECT_TRUE(IsControlEnabled(dialog, IDC_RESET_PROFILE_NAME));
    EXPECT_FALSE(IsControlEnabled(dialog, IDC_RESET_PROFILE_LIST));
    // The typed name collides too. It is accepted in the field and made unique when the profile is
    // created, so the third name starts with "A" but is not "A".
    Retype(dialog->GetDlgItem(IDC_RESET_PROFILE_NAME), u"A");
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  const Names names = ModelNames();
  ASSERT_EQ(names.size(), 3u);
  EXPECT_NE(names[2], "A");
  EXPECT_EQ(names[2].rfind("A", 0), 0u) << names[2];
  // The names written must equal the model's; a variant made in just one of the two places would
  // show up here.
  EXPECT_EQ(WrittenNames(), names);
}

TEST_F(ResetOptionsTest, AnEmptyNamedProfileDoesNotShiftTheChoice) {
  SetStationProfiles("{profiles=[{name=A;syNm=Attic;}{name=%ssyNm=Nook;}{name=C;syNm=Cellar;}]currentProfile=%i}", "", 0);
  ReadInUse();
  Run([](CDialog *dialog) {
    // The list skips the middle profile, so row 1 stands for profile index 2. Using the row as an
    // index would restore "Nook" instead of "Cellar".
    EXPECT_EQ(ListItems(dialog), (Names{"A", "C"}));
    ui::test::ChooseComboItem(dialog->GetDlgItem(IDC_RESET_PROFILE_LIST), 1);
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  EXPECT_EQ(StationName(), "Cellar");
}

TEST_F(ResetOptionsTest, WithoutACurrentProfileTheListOpensOnTheFirst) {
  // The field is unsigned, so -1 is stored as 0xFFFFFFFF. It must be recognised as "none" and not
  // used as a position in the list.
  Model()->currentProfileIndex = static_cast<uint32_t>(-1);
  Run([](CDialog *dialog) {
    EXPECT_EQ(GetComboSelection(dialog, IDC_RESET_PROFILE_LIST), 0);
    ui::test::Click(dialog->GetDlgItem(IDCANCEL));
  });
}

TEST_F(ResetOptionsTest, CancelLeavesTheSessionAsItWas) {
  SetText("syNm", "Edited");
  // Recorded after the edit, so the check is that Cancel neither drops the pending edit nor
  // changes the flag, whatever its value.
  const bool unsaved = session_->HasUnsavedChanges();
  Run([](CDialog *dialog) {
    Choose(dialog, IDC_RESET_NEW_PROFILE);
    ui::test::Click(dialog->GetDlgItem(IDCANCEL));
  });
  EXPECT_EQ(StationName(), "Edited");
  EXPECT_EQ(ModelNames(), (Names{"A", "B"}));
  EXPECT_EQ(session_->HasUnsavedChanges(), unsaved);
}

TEST_F(ResetOptionsTest, AFailingRestoreIsReported) {
  // Profile A holds the number 7 where a station name should be text, so restoring it fails. B is
  // current, which makes choosing row 0 a real change.
  SetStationProfiles("{profiles=[{name=A;syNm=%i}{name=B;syNm=Barn;}]currentProfile=%i}", 7, 1);
  ReadInUse();
  CString alert;
  Run([&alert](CDialog *dialog) {
    ui::test::ChooseComboItem(dialog->GetDlgItem(IDC_RESET_PROFILE_LIST), 0);
    // Has to be set up before the click, because OK starts the restore whose failure raises the
    // alert.
    ExpectAlert(&alert);
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  EXPECT_EQ(alert, ResourceText(kProfileError));
}

// Each choice, written and read back: the station's name, its profiles, the
// current one and what the previously selected profile holds afterwards.
TEST_F(ResetOptionsTest, EachChoiceReachesTheStation) {
  // One row per choice. recovered selects the starting state, and choose sets up the dialog
  // without pressing OK, which the loop does. An empty profiles list skips the profile checks.
  struct Case {
    const char *name;
    bool recovered;
    std::function<void(CDialog *)> choose;
    std::string stationName;  // empty: the name of the defaults
    Names profiles;
    int32_t current;
    std::string secondProfileName;  // empty: the name of the defaults
  };
  const std::string defaults = Localized("DefaultSettings");
  const Case cases[] = {
      {"the previous settings restored", true, [](CDialog *) {}, "Loft", {}, -1, ""},
      {"the previous settings kept as a profile", true,
       [](CDialog *dialog) { Choose(dialog, IDC_RESET_SAVE_PREVIOUS); }, "",
       {defaults, Localized("RecoveredSettings")}, 0, "Loft"},
      {"a previous profile restored", false,
       [](CDialog *dialog) { ui::test::ChooseComboItem(dialog->GetDlgItem(IDC_RESET_PROFILE_LIST), 0); }, "Attic",
       {"A", "B"}, 0, "Barn"},
      {"the current profile replaced", false, [](CDialog *dialog) { Choose(dialog, IDC_RESET_REPLACE); }, "",
       {"A", "B"}, 1, ""},
      {"a new profile added", false,
       [](CDialog *dialog) {
         // The choice comes first because it is what enables the name field that is typed into
         // next.
         Choose(dialog, IDC_RESET_NEW_PROFILE);
         Retype(dialog->GetDlgItem(IDC_RESET_PROFILE_NAME), u"Fresh");
       },
       "", {"A", "B", "Fresh"}, 2, "Barn"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The station is shared by all cases and keeps what the previous one wrote, such as "Loft".
    // Resetting its name gives each case the same defaults.
    KVOwned plain(KVStringCreateWithCString(nullptr, "Plain", kKVStringEncodingUTF8));
    ASSERT_EQ(station_.SetProperty(C("syNm"), plain.get()), 0);
    if (c.recovered) {
      MakeRecovered();
    } else {
      ASSERT_TRUE(SimProfile_AddProfiles(&station_));
      ReadInUse();
    }
    // This is the value that empty names in the table stand for, so it must be read after the
    // setup and before the dialog changes anything.
    const std::string defaultName = StationName();
    Run([&c](CDialog *dialog) {
      c.choose(dialog);
      ui::test::Click(dialog->GetDlgItem(IDOK));
    });
    const Names written = WrittenNames();
    // Replaces the session's state with the station's, so the checks below see what was really
    // written and not what the dialog left in memory.
    Read();
    EXPECT_EQ(StationName(), c.stationName.empty() ? defaultName : c.stationName);
    // Restoring the previous settings creates no profiles, so there would be no entry at index 1
    // to read.
    if (c.profiles.empty()) continue;
    EXPECT_EQ(written, c.profiles);
    EXPECT_EQ(BaseStationHandle_GetCurrentProfileIndex(session_->GetHandle()), c.current);
    std::string second;
    EXPECT_EQ(session_->GetStringAtPath("Prof.profiles.[1].syNm", &second, 0), 0);
    // Index 1 separates the choices: replacing the current profile puts the defaults there, while
    // adding one leaves "Barn" in place and makes index 2 current.
    EXPECT_EQ(second, c.secondProfileName.empty() ? defaultName : c.secondProfileName);
  }
}

TEST_F(ResetOptionsTest, NoSessionShowsNothing) {
  // No modal handler is queued, because no dialog is expected to open for a null session.
  RunResetOptionsDialog(nullptr);
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
}

}  // namespace
