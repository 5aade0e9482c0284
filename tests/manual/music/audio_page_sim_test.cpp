// The Music page on a session read from the simulated station: streaming
// on and off, streaming over Ethernet, the join and extend modes and the
// speaker password's check.
#include <gtest/gtest.h>

#include <functional>

#include "manual/music/audio_page.h"
#include "tests/manual/real_sheet_fixture.h"

namespace {

using four_char_codes::C;

// Drives the streaming page of the settings sheet against the simulated station and checks both
// what its controls show and what is stored. SetUp puts both streaming flags on and gives the
// speaker a name and a password; a test that wants other station values sets them before Show,
// which reads the station and opens the page. Clicks and typed text act on the controls, and
// storing moves them into the session's pending values. Tests that follow an edit to the station
// then call WriteAndReadBack and compare the session afterwards. page_ points into the current
// sheet, so Show must fetch it again for each new one.
class AudioPageSimTest : public RealSheetTest {
 protected:
  void SetUp() override {
    RealSheetTest::SetUp();
    // A station with audio (mDft).
    SetFeatures({C("RsIN"), C("afup"), C("SySt"), C("mDft")});
    for (uint32_t code : {C("auPr"), C("auRR"), C("aWan")}) SetStationFlag(code, true);
    SetStationText(C("auNN"), "Kitchen");
    SetStationText(C("auNP"), "tune1234");
  }
  // A flag the station keeps as a number or as a boolean.
  void SetStationFlag(uint32_t code, bool on) {
    // The number is tried first and the boolean only when the station refuses it, so callers need
    // not know which kind a code takes.
    int32_t number = on ? 1 : 0;
    KVOwned value(KVNumberCreate(nullptr, kKVNumberSInt32Type, &number));
    if (station_.SetProperty(code, value.get()) == 0) return;
    ASSERT_EQ(station_.SetProperty(code, on ? kKVBooleanTrue : kKVBooleanFalse), 0);
  }
  void SetStationText(uint32_t code, const char *text) {
    KVOwned value(KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8));
    ASSERT_EQ(station_.SetProperty(code, value.get()), 0);
  }
  void Show() {
    ReadAndShow();
    ASSERT_TRUE(sheet_->hasAudio());
    ASSERT_NE(sheet_->SelectPage(kPageMusic, -1), nullptr);
    // The pending messages are handled before the page is looked at, because the asserts below
    // require its window to exist and its controls to be filled.
    ui::test::Pump();
    page_ = &static_cast<AudioPage *>(sheet_->GetPageByCode(kPageMusic))->audioSubPage;
    ASSERT_TRUE(page_->GetSafeHwnd());
    ASSERT_TRUE(page_->populated);
  }
  CWnd *Control(uint32_t code) { return page_->layoutManager.FindControlForCode(code); }
  // Handles the messages the click causes before returning, so a test can check the resulting
  // state at once.
  void ClickBox(uint32_t code) {
    ASSERT_NE(Control(code), nullptr) << PropertyCodeToString(code);
    ASSERT_TRUE(ui::test::Click(Control(code)));
    ui::test::Pump();
  }
  bool Checked(uint32_t code) { return static_cast<CButton *>(Control(code))->GetCheck() == BST_CHECKED; }
  bool Enabled(uint32_t code) { return Control(code)->IsWindowEnabled(); }
  std::string FieldText(uint32_t code) {
    CString text;
    Control(code)->GetWindowText(text);
    return text.ToUtf8();
  }
  // The verify field is found through the code of the password it repeats. A missing field reads
  // as empty text, so a test that must tell the two apart looks the field up itself.
  std::string VerifyText() {
    CWnd *verify = page_->layoutManager.FindVerifyField(C("auNP"));
    CString text;
    if (verify) verify->GetWindowText(text);
    return text.ToUtf8();
  }

  AudioSubPage *page_ = nullptr;
};

TEST_F(AudioPageSimTest, StreamingOffEmptiesTheSpeakerFieldsAndOnRefillsThem) {
  Show();
  EXPECT_TRUE(ui::test::Screenshot(&host_, ScreenshotFile("manual-music")));
  EXPECT_EQ(FieldText(C("auNN")), "Kitchen");
  EXPECT_EQ(VerifyText(), "tune1234");
  ClickBox(C("auRR"));
  EXPECT_FALSE(Checked(C("auRR")));
  EXPECT_EQ(FieldText(C("auNN")), "");
  EXPECT_EQ(FieldText(C("auNP")), "");
  EXPECT_EQ(VerifyText(), "");
  EXPECT_FALSE(Enabled(C("auNN")));
  EXPECT_FALSE(Enabled(C("auNP")));
  // Storing with streaming off keeps the speaker's name and password.
  ASSERT_TRUE(page_->StoreSettings());
  // Both fields are blank by now, so finding the old values shows that the store left them alone.
  EXPECT_EQ(Text("auNN"), "Kitchen");
  EXPECT_EQ(Text("auNP"), "tune1234");
  // Starts at the opposite of the expected value, so a read that left it untouched would fail the
  // check.
  bool streaming = true;
  ASSERT_EQ(session_->GetBool(C("auRR"), streaming), 0);
  EXPECT_FALSE(streaming);

  // Changed in the session while the field is blank: the page last showed "Kitchen", so "Den" can
  // come only from the session.
  ASSERT_EQ(session_->SetString(C("auNN"), "Den"), 0);
  ClickBox(C("auRR"));
  EXPECT_EQ(FieldText(C("auNN")), "Den") << "refilled from the pending value";
  EXPECT_EQ(FieldText(C("auNP")), "tune1234");
  EXPECT_EQ(VerifyText(), "tune1234");
  EXPECT_TRUE(Enabled(C("auNN")));
}

TEST_F(AudioPageSimTest, StreamingOnGivesEthernetStreamingItsLastState) {
  Show();
  ASSERT_TRUE(session_->HasSetting(C("aWan")));
  EXPECT_TRUE(Checked(C("aWan")));
  struct Step {
    uint32_t click;
    bool ethernetChecked;
    bool ethernetEnabled;
  };
  // Each row is one click and the state it leaves, and the rows build on each other, so their
  // order matters. The streaming box is clicked in pairs, off and then on: after the first row the
  // pair gives unchecked and disabled, then unchecked and enabled.
  const Step steps[] = {
      {C("aWan"), false, true},  // the user turns it off
      {C("auRR"), false, false}, {C("auRR"), false, true},  // off stays off
      {C("aWan"), true, true},   // and on again
      {C("auRR"), false, false}, {C("auRR"), true, true},   // on comes back
  };
  for (const Step &step : steps) {
    ClickBox(step.click);
    EXPECT_EQ(Checked(C("aWan")), step.ethernetChecked) << PropertyCodeToString(step.click);
    EXPECT_EQ(Enabled(C("aWan")), step.ethernetEnabled) << PropertyCodeToString(step.click);
  }
}

TEST_F(AudioPageSimTest, JoiningOrExtendingMakesEthernetStreamingFollowStreaming) {
  for (int32_t mode : {1, 20}) {
    SCOPED_TRACE(mode);
    // With the station's flag off and streaming on, a checked Ethernet box can only come from the
    // streaming box. It has to be set before Show reads the station.
    SetStationFlag(C("aWan"), false);
    Show();
    ASSERT_EQ(session_->SetIntAtPath("WiFi.radios.[0].bsNM", mode), 0);
    // The mode changed in the session after the page was filled, so the controls are filled again
    // to take it up.
    page_->PopulateControls(false);
    EXPECT_TRUE(Checked(C("aWan"))) << "follows streaming, not the station's value";
    EXPECT_FALSE(Enabled(C("aWan")));
    ClickBox(C("auRR"));
    EXPECT_FALSE(Checked(C("aWan")));
    ClickBox(C("auRR"));
    EXPECT_TRUE(Checked(C("aWan")));
    EXPECT_FALSE(Enabled(C("aWan")));
    // The next round shows a new sheet, so this one goes first, its window before its object, and
    // the pointer is cleared so that nothing uses the deleted sheet.
    sheet_->DestroyWindow();
    delete sheet_;
    sheet_ = nullptr;
    host_.DestroyWindow();
  }
}

TEST_F(AudioPageSimTest, AMismatchingSpeakerPasswordAlertsAndFocusesIt) {
  Show();
  CWnd *verify = page_->layoutManager.FindVerifyField(C("auNP"));
  ASSERT_NE(verify, nullptr);
  // Only the verify field changes; the password field keeps "tune1234", so the two differ.
  Retype(verify, u"tune9999");
  int alerts = 0;
  // Must be set before validating, because the alert opens inside that call and needs an answer
  // for the call to return.
  ui::test::OnNextModal([&](CDialog *alert) {
    ++alerts;
    alert->EndDialog(IDOK);
  });
  EXPECT_FALSE(sheet_->ValidateAndCommitAll());
  EXPECT_EQ(alerts, 1);
  EXPECT_EQ(CWnd::GetFocus(), Control(C("auNP")));
  EXPECT_EQ(Text("auNP"), "tune1234") << "nothing stored";
  EXPECT_EQ(page_->GetHelpTopicId(), 2121);
}

// Each box, clicked, reaches the station: Update writes it and the station
// holds it when read again.
TEST_F(AudioPageSimTest, AClickedBoxReachesTheStation) {
  for (uint32_t box : {C("auRR"), C("aWan")}) {
    SCOPED_TRACE(PropertyCodeToString(box));
    // The round before left one flag off on the station, so both are put back on; the click below
    // then turns its box off.
    for (uint32_t code : {C("auRR"), C("aWan")}) SetStationFlag(code, true);
    Show();
    ClickBox(box);
    ASSERT_TRUE(page_->Validate(true));
    ASSERT_TRUE(sheet_->CommitAllPages());
    WriteAndReadBack();
    bool on = true;
    ASSERT_EQ(session_->GetBool(box, on), 0);
    EXPECT_FALSE(on);
    CloseSheet();
  }
}

// Each edit of the page, written and read back from the station: what the
// station holds for each of the four settings afterwards.
TEST_F(AudioPageSimTest, EachEditReachesTheStation) {
  // edit runs once the page is shown and in the wanted network mode. The last four fields are what
  // the station must hold afterwards, so a row also catches an edit that spills into another
  // setting.
  struct Case {
    const char *name;
    int32_t networkMode;  // 0: the station's own
    std::function<void()> edit;
    bool streaming;
    bool ethernet;
    const char *speakerName;
    const char *speakerPassword;
  };
  // Fills the password and its verify field alike, since a mismatch would fail validation before
  // anything is stored.
  auto typePassword = [this](const char16_t *text) {
    Retype(Control(C("auNP")), text);
    Retype(page_->layoutManager.FindVerifyField(C("auNP")), text);
  };
  // The edits look up their controls when they run, not when the table is built, because each
  // round of the loop has a new page.
  const Case cases[] = {
      {"speaker name typed", 0, [&] { Retype(Control(C("auNN")), u"Den"); }, true, false, "Den", "tune1234"},
      {"speaker name typed, then the pages refilled", 0,
       [&] {
         // Committed before the refill, which fills the fields from the pending values and would
         // otherwise lose the typed name.
         Retype(Control(C("auNN")), u"Den");
         ASSERT_TRUE(sheet_->CommitAllPages());
         sheet_->PopulateAllPages(false);
       },
       true, false, "Den", "tune1234"},
      {"streaming off, then the pages refilled", 0,
       [&] {
         // The refill happens with streaming off, and the loop then commits a second time; that
         // commit must not store blank speaker fields.
         ClickBox(C("auRR"));
         ASSERT_TRUE(sheet_->CommitAllPages());
         sheet_->PopulateAllPages(false);
       },
       false, false, "Kitchen", "tune1234"},
      {"speaker password typed", 0, [&] { typePassword(u"newtune1"); }, true, false, "Kitchen", "newtune1"},
      {"speaker password emptied", 0, [&] { typePassword(u""); }, true, false, "Kitchen", ""},
      {"streaming off keeps the speaker", 0, [&] { ClickBox(C("auRR")); }, false, false, "Kitchen", "tune1234"},
      {"ethernet on", 0, [&] { ClickBox(C("aWan")); }, true, true, "Kitchen", "tune1234"},
      {"joining: ethernet follows streaming on", 1, [] {}, true, true, "Kitchen", "tune1234"},
      {"extending: ethernet follows streaming off", 20, [&] { ClickBox(C("auRR")); }, false, false, "Kitchen",
       "tune1234"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier rows changed the station, so every row starts again from streaming on and Ethernet
    // streaming off.
    SetStationFlag(C("auRR"), true);
    SetStationFlag(C("aWan"), false);
    SetStationText(C("auNN"), "Kitchen");
    SetStationText(C("auNP"), "tune1234");
    Show();
    // In the joining row nothing is clicked: mode 1 with streaming on must by itself turn the
    // station's Ethernet flag from off to on.
    if (c.networkMode != 0) {
      ASSERT_EQ(session_->SetIntAtPath("WiFi.radios.[0].bsNM", c.networkMode), 0);
      page_->PopulateControls(false);
    }
    c.edit();
    ASSERT_TRUE(page_->Validate(true));
    ASSERT_TRUE(sheet_->CommitAllPages());
    WriteAndReadBack();
    bool streaming = !c.streaming, ethernet = !c.ethernet;
    ASSERT_EQ(session_->GetBool(C("auRR"), streaming), 0);
    ASSERT_EQ(session_->GetBool(C("aWan"), ethernet), 0);
    EXPECT_EQ(streaming, c.streaming);
    EXPECT_EQ(ethernet, c.ethernet);
    EXPECT_EQ(Text("auNN"), c.speakerName);
    EXPECT_EQ(Text("auNP"), c.speakerPassword);
    CloseSheet();
  }
}

}  // namespace
