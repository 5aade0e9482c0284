// The import dialog between a session read from the simulated station and
// a configuration file's session whose access-control list and port
// mappings need the user's decision.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "app/controls/control_access.h"
#include "app/display/property_texts.h"
#include "app/strings/shared_resource_wrangler.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "manual/import_dialog/import_dialog.h"
#include "station/handle/prepare_upload.h"
#include "station/model/key_paths.h"
#include "tests/app/layout/layout_sim_fixture.h"

namespace {

using four_char_codes::C;

// Checks how the import dialog turns its boxes into a dictionary of settings, and what that
// dictionary does once imported into the station's session. The fixture builds a file session that
// differs from the station in name, access list, access mode and port mappings, and collects the
// table codes that need a decision. Run shows the dialog and lets a callback click its boxes; on
// OK the chosen settings land in chosen_. Several tests then pass chosen_ to ImportSettings, and
// one goes on to write to the station and read it back.
constexpr char kAccessModePath[] = "WiFi.radios.[*].bsAT";
constexpr int32_t kMACListMode = 1;

// Gathers the keys in a set, so comparisons do not depend on the dictionary's order. The callback
// captures nothing, as a plain function pointer requires, and gets the set through its context
// argument.
std::set<std::string> Keys(KVTypeRef dictionary) {
  std::set<std::string> keys;
  KVDictionaryApplyFunction(
      dictionary,
      [](KVTypeRef key, KVTypeRef, void *context) {
        static_cast<std::set<std::string> *>(context)->insert(
            KVStringGetCStringPtr(key, kKVStringEncodingUTF8));
      },
      &keys);
  return keys;
}

class ImportDialogTest : public LayoutSimTest {
 protected:
  void SetUp() override {
    LayoutSimTest::SetUp();
    // The file: the station's own settings with a name, a MAC access list
    // and a port mapping of its own.
    KVDataRef data = nullptr;
    ASSERT_EQ(session_->GetHandle()->model->ExportConfigurationXML(&data, kModeCurrent, false,
                                                                   UploadTime_At(1772366400, 0)),
              0);
    // The exported data gets its owner before the next assertion, since a failing ASSERT returns
    // from SetUp at once and would otherwise leak it. The owner also keeps the bytes alive while
    // the file session reads them.
    KVOwned owned(data);
    ASSERT_EQ(file_.OpenConfigurationData(KVDataGetBytePtr(data), static_cast<size_t>(KVDataGetLength(data)),
                                          nullptr),
              0);
    ASSERT_EQ(file_.SetString(C("syNm"), "Imported"), 0);
    KVOwned access, mappings;
    ASSERT_EQ(KVCreateFormatted(nullptr, access.out(), "[{PeerMAC=02:00:00:00:00:07;Description=Kitchen;}]"),
              0);
    ASSERT_EQ(file_.SetValue(C("acTa"), access.get()), 0);
    // The access mode is set apart from the list itself, at a path that covers every radio. The
    // tests need it to differ from the station's own mode to see whether it was carried over.
    ASSERT_EQ(file_.SetIntAtPath(kAccessModePath, kMACListMode), 0);
    ASSERT_EQ(KVCreateFormatted(nullptr, mappings.out(), "[{pmTp=%i}]", 1000), 0);
    ASSERT_EQ(file_.SetValue(C("pmTa"), mappings.get()), 0);
    KVTypeRef codes = nullptr;
    ASSERT_EQ(session_->CopyTablesFrom(&file_, &codes), 0);
    // codes_ takes the array over before the assertions on it, so a failing one cannot leak it.
    codes_.reset(codes);
    // The count and order of the codes are fixed here because the tests rely on there being
    // exactly these two decisions.
    ASSERT_EQ(KVArrayGetCount(codes), 2);
    ASSERT_EQ(KeyPathGetCode(KVArrayGetValueAtIndex(codes, 0)), C("acTa"));
    ASSERT_EQ(KeyPathGetCode(KVArrayGetValueAtIndex(codes, 1)), C("pmTa"));
    chosen_.reset(KVDictionaryCreateMutable(nullptr, 0, &kKVTypeDictionaryKeyCallBacks,
                                            &kKVTypeDictionaryValueCallBacks));
  }
  void TearDown() override {
    // The file session is closed before the base fixture is taken down.
    file_.Close();
    LayoutSimTest::TearDown();
  }
  // Shows the dialog; the user's part acts on it and ends it.
  INT_PTR Run(const std::function<void(ImportDialog *)> &user) {
    ui::test::OnNextModal([&user](CDialog *shown) {
      auto *dialog = dynamic_cast<ImportDialog *>(shown);
      // An ASSERT inside the lambda leaves only the lambda, so the user's part is skipped when
      // some other dialog turns up.
      ASSERT_NE(dialog, nullptr);
      user(dialog);
    });
    ImportDialog dialog(nullptr, session_.get(), &file_, codes_.get(), chosen_.get());
    INT_PTR result = dialog.DoModal();
    // A handler left over would be taken by the next dialog to open and confuse a later step.
    EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
    return result;
  }
  // A decision's box has its four-character setting code as its control id, so C("acTa") finds the
  // access list's box directly. The result is null when there is no such button.
  static CButton *Box(ImportDialog *dialog, uint32_t id) {
    return dynamic_cast<CButton *>(dialog->GetDlgItem(id));
  }
  static int State(ImportDialog *dialog, uint32_t id) { return Box(dialog, id)->GetCheck(); }
  static bool ThreeState(ImportDialog *dialog) {
    // The button type is only part of the style word, so the other bits are masked off before
    // comparing.
    return (Box(dialog, IDC_IMPORT_ALL)->GetButtonStyle() & BS_TYPEMASK) == BS_AUTO3STATE;
  }
  // Returns null when the setting was not chosen. The value belongs to chosen_ and must not be
  // used after that dictionary is emptied.
  KVTypeRef Chosen(uint32_t code) {
    KVOwned key(
        KVStringCreateWithCString(nullptr, PropertyCodeToString(code).c_str(), kKVStringEncodingUTF8));
    return KVDictionaryGetValue(chosen_.get(), key.get());
  }

  BaseStationConfigWin file_;
  KVOwned codes_;
  KVOwned chosen_;
};

TEST_F(ImportDialogTest, ShowsABoxPerDecisionBesideTheLabel) {
  Run([&](ImportDialog *dialog) {
    CString prompt;
    dialog->GetDlgItem(IDC_IMPORT_PROMPT)->GetWindowText(prompt);
    EXPECT_EQ(prompt, GeneralText("ImportPrompt"));
    CRect label = CRect(ControlRectInParent(dialog->GetDlgItem(IDC_IMPORT_LABEL)));
    CRect all = CRect(ControlRectInParent(Box(dialog, IDC_IMPORT_ALL)));
    EXPECT_EQ(all.left, label.right + 8);
    EXPECT_EQ(all.top, label.top - 2);
    uint32_t previousBottom = all.bottom;
    // The cast gives all three ids one type, which the braced list needs in order to be looped
    // over.
    for (uint32_t id : {C("acTa"), C("pmTa"), static_cast<uint32_t>(IDC_IMPORT_ALL_OTHER)}) {
      CButton *box = Box(dialog, id);
      ASSERT_NE(box, nullptr) << id;
      EXPECT_EQ(box->GetCheck(), BST_CHECKED);
      CRect rect = CRect(ControlRectInParent(box));
      EXPECT_EQ(rect.left, all.left + 20) << "indented";
      // Boxes may touch but not overlap: with a previous bottom of 40, a top of 40 passes (40 >
      // 39) and a top of 39 fails.
      EXPECT_GT(static_cast<uint32_t>(rect.top), previousBottom - 1);
      previousBottom = rect.bottom;
    }
    CString title, expected;
    Box(dialog, C("acTa"))->GetWindowText(title);
    PropertyDisplayName(C("acTa"), &expected, session_->ProductId());
    EXPECT_EQ(title, expected);
    EXPECT_EQ(State(dialog, IDC_IMPORT_ALL), BST_CHECKED);
    EXPECT_TRUE(ui::test::Screenshot(dialog, ScreenshotFile("manual-import-dialog.png")));
    dialog->EndDialog(IDCANCEL);
  });
}

TEST_F(ImportDialogTest, TheFullBoxFollowsTheOthers) {
  Run([&](ImportDialog *dialog) {
    // All boxes start checked, so the first click clears one of three and leaves a mixed state,
    // and the second brings back the full one. The third state must exist only while the boxes
    // differ, or a user could click the full box into it.
    ui::test::Click(Box(dialog, C("acTa")));
    EXPECT_EQ(State(dialog, IDC_IMPORT_ALL), BST_INDETERMINATE);
    EXPECT_TRUE(ThreeState(dialog));
    ui::test::Click(Box(dialog, C("acTa")));
    EXPECT_EQ(State(dialog, IDC_IMPORT_ALL), BST_CHECKED);
    EXPECT_FALSE(ThreeState(dialog));
    // Every other box cleared by hand clears it, two-state.
    for (uint32_t id : {C("acTa"), C("pmTa"), static_cast<uint32_t>(IDC_IMPORT_ALL_OTHER)})
      ui::test::Click(Box(dialog, id));
    EXPECT_EQ(State(dialog, IDC_IMPORT_ALL), BST_UNCHECKED);
    EXPECT_FALSE(ThreeState(dialog));
    // A click on it sets them all; from the mixed state it clears them all.
    ui::test::Click(Box(dialog, IDC_IMPORT_ALL));
    for (uint32_t id : {C("acTa"), C("pmTa"), static_cast<uint32_t>(IDC_IMPORT_ALL_OTHER)}) {
      EXPECT_EQ(State(dialog, id), BST_CHECKED) << id;
    }
    // One cleared box brings back the mixed state that the next click on the full box starts from.
    ui::test::Click(Box(dialog, C("pmTa")));
    ASSERT_TRUE(ThreeState(dialog));
    ui::test::Click(Box(dialog, IDC_IMPORT_ALL));
    EXPECT_FALSE(ThreeState(dialog));
    for (uint32_t id : {C("acTa"), C("pmTa"), static_cast<uint32_t>(IDC_IMPORT_ALL_OTHER)}) {
      // Each box is compared with the full box rather than with a fixed state, so what is checked
      // here is that they agree.
      EXPECT_EQ(State(dialog, id), State(dialog, IDC_IMPORT_ALL)) << id;
    }
    dialog->EndDialog(IDCANCEL);
  });
}

TEST_F(ImportDialogTest, TheFullBoxCopiesEveryEffectiveSetting) {
  // No box is touched, so this is the default answer: OK with everything checked must copy exactly
  // the file's effective settings.
  EXPECT_EQ(Run([](ImportDialog *dialog) { ui::test::Click(dialog->GetDlgItem(IDOK)); }), IDOK);
  KVOwned effective(file_.CopyEffectiveSettings());
  EXPECT_TRUE(KVEqual(chosen_.get(), effective.get()));
  EXPECT_NE(Chosen(C("acTa")), nullptr);
}

TEST_F(ImportDialogTest, WithoutAllOtherSettingsOnlyTheCheckedDecisionsAreCopied) {
  Run([](ImportDialog *dialog) {
    // Clearing this box and the mappings leaves the access list as the one checked decision. Its
    // mode must come along under the plain key bsAT, since a list without its mode would not be
    // put to use.
    ui::test::Click(Box(dialog, IDC_IMPORT_ALL_OTHER));
    ui::test::Click(Box(dialog, C("pmTa")));
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  EXPECT_EQ(Keys(chosen_.get()), (std::set<std::string>{"acTa", "bsAT"})) << "the table carries its mode";
  EXPECT_TRUE(KVEqual(Chosen(C("acTa")), file_.GetValue(C("acTa"))));
  int32_t mode = 0;
  EXPECT_TRUE(KVNumberGetValue(Chosen(C("bsAT")), kKVNumberSInt32Type, &mode));
  EXPECT_EQ(mode, kMACListMode);

  // Only the mappings: the access mode stays out.
  KVDictionaryRemoveAllValues(chosen_.get());
  Run([](ImportDialog *dialog) {
    ui::test::Click(Box(dialog, IDC_IMPORT_ALL_OTHER));
    ui::test::Click(Box(dialog, C("acTa")));
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  EXPECT_EQ(Keys(chosen_.get()), std::set<std::string>{"pmTa"});
}

TEST_F(ImportDialogTest, AnUncheckedAccessListLeavesTheAccessModeUntouched) {
  int32_t modeBefore = 0;
  ASSERT_EQ(session_->GetIntAtPath(kAccessModePath, &modeBefore), 0);
  // If the station were already in the file's mode, the comparison at the end could not tell an
  // untouched mode from an imported one.
  ASSERT_NE(modeBefore, kMACListMode);
  // A deep copy is kept because the import below works on the session that owns the original
  // value.
  KVOwned accessBefore(KVCreateDeepCopy(nullptr, session_->GetValue(C("acTa"))));
  Run([](ImportDialog *dialog) {
    ui::test::Click(Box(dialog, C("acTa")));
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  // "All other settings" is still checked here, so the file's remaining settings are copied; the
  // list and its mode must be left out of them together.
  EXPECT_EQ(Chosen(C("acTa")), nullptr);
  EXPECT_EQ(Chosen(C("bsAT")), nullptr);
  EXPECT_NE(Chosen(C("pmTa")), nullptr);
  ASSERT_EQ(session_->ImportSettings(chosen_.get(), true), 0);
  int32_t modeAfter = 0;
  ASSERT_EQ(session_->GetIntAtPath(kAccessModePath, &modeAfter), 0);
  EXPECT_EQ(modeAfter, modeBefore);
  EXPECT_TRUE(KVEqual(session_->GetValue(C("acTa")), accessBefore.get()));
  // The name and the mappings do arrive, which shows that the import took effect and left out just
  // the access settings.
  EXPECT_EQ(Text("syNm"), "Imported");
  EXPECT_TRUE(KVEqual(session_->GetValue(C("pmTa")), file_.GetValue(C("pmTa"))));
}

// Imported and written: the station holds the file's access list and its
// mode, keeps its own port mappings left unchecked, and takes the file's
// other settings only with "All other settings".
TEST_F(ImportDialogTest, WhatWasChosenReachesTheStation) {
  const std::string nameBefore = Text("syNm");
  KVOwned mappingsBefore(KVCreateDeepCopy(nullptr, session_->GetValue(C("pmTa"))));
  // The narrower choice has to go first: it expects the station's old name, which the second pass
  // replaces with "Imported" for good.
  for (bool allOther : {false, true}) {
    SCOPED_TRACE(allOther ? "with all other settings" : "only the access list");
    KVDictionaryRemoveAllValues(chosen_.get());
    Run([allOther](ImportDialog *dialog) {
      ui::test::Click(Box(dialog, C("pmTa")));
      if (!allOther) ui::test::Click(Box(dialog, IDC_IMPORT_ALL_OTHER));
      ui::test::Click(dialog->GetDlgItem(IDOK));
    });
    // The import changes just the session. Writing it, waiting for the restart and reading the
    // configuration again make the checks below look at what the station holds, not at what the
    // session remembers.
    ASSERT_EQ(session_->ImportSettings(chosen_.get(), true), 0);
    ASSERT_EQ(session_->WriteConfiguration(), 0);
    // The counts are running totals, not per pass: one restart after the first write, two after
    // the second. The finished reads below stand one higher, at 2 and 3, as one read was already
    // counted before the loop.
    ASSERT_TRUE(station_.WaitForRestarts(allOther ? 2 : 1));
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, allOther ? 3 : 2));
    EXPECT_EQ(Text("syNm"), allOther ? "Imported" : nameBefore);
    EXPECT_TRUE(KVEqual(session_->GetValue(C("acTa")), file_.GetValue(C("acTa"))));
    EXPECT_EQ(Int(kAccessModePath), kMACListMode);
    EXPECT_TRUE(KVEqual(session_->GetValue(C("pmTa")), mappingsBefore.get()));
  }
}

TEST_F(ImportDialogTest, CancelFillsNothing) {
  EXPECT_EQ(Run([](ImportDialog *dialog) {
              // A box is changed first, so the test also covers a dialog that is cancelled after
              // the user has acted in it.
              ui::test::Click(Box(dialog, C("acTa")));
              ui::test::Click(dialog->GetDlgItem(IDCANCEL));
            }),
            IDCANCEL);
  EXPECT_EQ(KVDictionaryGetCount(chosen_.get()), 0);
}

}  // namespace

namespace {

TEST_F(ImportDialogTest, AnUncheckedAccessListKeepsARADIUSMode) {
  constexpr int32_t kRADIUSMode = 2;
  // The mode is set in the session after SetUp has made the codes. It differs from the file's
  // mode, 1, so an import that carried bsAT along would show up as a changed value.
  ASSERT_EQ(session_->SetIntAtPath(kAccessModePath, kRADIUSMode), 0);
  Run([](ImportDialog *dialog) {
    ui::test::Click(Box(dialog, C("acTa")));
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  ASSERT_EQ(session_->ImportSettings(chosen_.get(), true), 0);
  int32_t mode = 0;
  ASSERT_EQ(session_->GetIntAtPath(kAccessModePath, &mode), 0);
  EXPECT_EQ(mode, kRADIUSMode);
}

TEST_F(ImportDialogTest, CodesThatAreNoSettingsGetNoBoxAndNoDictionaryIsFilledWithout) {
  KVOwned codes;
  // Neither "toolong" nor the empty entry is a four-character code, so of the listed entries only
  // acTa and pmTa can get a box.
  ASSERT_EQ(KVCreateFormatted(nullptr, codes.out(), "[acTa;toolong;;pmTa;]"), 0);
  // Run reads the fixture's codes_, so the array moves there; release gives up the local
  // ownership, which keeps it from being freed twice.
  codes_.reset(codes.release());
  INT_PTR result = Run([](ImportDialog *dialog) {
    int boxes = 0;
    for (CWnd *child = dialog->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
      // OK and Cancel are buttons too, with ids 1 and 2, so only buttons with an id above IDCANCEL
      // are counted.
      if (dynamic_cast<CButton *>(child) && child->GetDlgCtrlID() > IDCANCEL) ++boxes;
    }
    EXPECT_EQ(boxes, 4) << "the full box, acTa, pmTa and all other settings";
    ui::test::Click(dialog->GetDlgItem(IDOK));
  });
  EXPECT_EQ(result, IDOK);

  // Without a dictionary OK still ends the dialog.
  ui::test::OnNextModal([](CDialog *shown) { ui::test::Click(shown->GetDlgItem(IDOK)); });
  ImportDialog dialog(nullptr, session_.get(), &file_, codes_.get(), nullptr);
  EXPECT_EQ(dialog.DoModal(), IDOK);
}

}  // namespace
