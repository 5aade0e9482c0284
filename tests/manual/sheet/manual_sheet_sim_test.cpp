// The manual configuration sheet on a session read from the simulated
// station: rebuilds, the audio section, the whole check, the event monitor
// and port conflicts.
#include <gtest/gtest.h>

#include "app/alerts/error_dialog.h"
#include "app/controls/control_access.h"
#include "app/controls/sheet_helpers.h"
#include "core/kv/kv_format_builder.h"
#include "core/loop/task_queue.h"
#include "core/kv/kv_format_extractor.h"
#include "manual/pages/config_property_sheet.h"
#include "tests/app/layout/layout_sim_fixture.h"
#include "tests/manual/sheet/spy_pages.h"
#include "tests/support/msg_recorder.h"

namespace {

using four_char_codes::C;

// Joins the spy sections to a session that is read over the simulated station, so that
// capabilities, status, firewall entries and monitor events come by the real route. SetUp changes
// the station's properties first, reads the session again so that it sees them, and only then
// makes the sheet. Each test gives the sheet its session, mostly through Rebuild, before using it.
// Events pushed into the station's script return through the session to the sheet, which passes
// them to the spies; as this happens on task queues, tests pump until the awaited log line is
// there.
class ManualSheetSimTest : public LayoutSimTest {
 protected:
  void SetUp() override {
    LayoutSimTest::SetUp();
    // The event monitor reads its stream on the task queues.
    ASSERT_EQ(TaskQueue_Initialize(), 0);
    // Read again as a station with the event monitor, a firewall whose one
    // mapping uses the WCP port, and a status without problems.
    std::vector<uint8_t> features;
    for (uint32_t code : {C("RsIN"), C("afup"), C("SySt"), C("GstN"), C("NDeH"), C("AMon"), C("FrWl")}) {
      // Each code is written as four bytes, the highest first, so C("AMon") becomes the bytes A,
      // M, o, n. The seven codes make 28 bytes.
      for (int shift = 24; shift >= 0; shift -= 8) features.push_back(static_cast<uint8_t>(code >> shift));
    }
    KVOwned feat(KVDataCreate(nullptr, features.data(), static_cast<int32_t>(features.size())));
    ASSERT_EQ(station_.SetProperty(C("feat"), feat.get()), 0);
    KVOwned status(Make("{problems=[]}"));
    ASSERT_EQ(station_.SetProperty(C("sySt"), status.get()), 0);
    // Two enabled mappings: the first covers ports 5000 to 5010 and the second only port 80, so
    // 5009 meets the first alone.
    KVOwned firewall(Make("{entries=[{entryEnabled=%btcpPublicPorts=5000-5010;}{entryEnabled=%btcpPublicPorts=80;}]}",
                          1, 1));
    ASSERT_EQ(station_.SetProperty(C("fire"), firewall.get()), 0);
    KVOwned address(KVStringCreateWithCString(nullptr, "10.0.1.2", kKVStringEncodingUTF8));
    ASSERT_EQ(station_.SetProperty(C("waIP"), address.get()), 0);
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 2));
    // Stops early when the new feature list did not arrive, since the monitor tests depend on it.
    ASSERT_TRUE(session_->HasCapability(C("AMon")));

    ASSERT_TRUE(host_.Make());
    sheet_ = MakeSpySheet(&log_, &spies_);
    sheet_->AddPages();
    ASSERT_EQ(CreateEmbeddedSheet(&host_, sheet_, false, WS_CHILD | WS_VISIBLE, 0), 0);
    FitSheetToRect(&host_, sheet_, 0, 0, 800, 540);
  }
  void TearDown() override {
    if (sheet_) {
      sheet_->DestroyWindow();
      delete sheet_;
    }
    host_.DestroyWindow();
    LayoutSimTest::TearDown();
  }
  template <typename... Args>
  static KVTypeRef Make(const char *format, Args... args) {
    KVTypeRef made = nullptr;
    EXPECT_EQ(KVCreateFormatted(nullptr, &made, format, args...), 0) << format;
    return made;
  }
  // The fill is a separate call after the rebuild, and the pump delivers the messages that both
  // have posted to the host.
  void Rebuild() {
    sheet_->RebuildForSession(session_.get());
    sheet_->PopulateAllPages(true);
    ui::test::Pump();
  }
  // Takes over the caller's reference: the event is released once it has been handed to the
  // script.
  void Push(KVTypeRef event) {
    station_.Script().PushEvent(SimEvent_Object(event));
    KVRelease(event);
  }
  size_t Logged(const std::string &line) const { return static_cast<size_t>(std::count(log_.begin(), log_.end(), line)); }
  // Counts the entries that the session holds as enabled, so it follows edits not yet written to
  // the station.
  int32_t EnabledMappings() {
    int32_t enabled = 0;
    for (int32_t i = 0; i < 2; ++i) {
      bool on = false;
      EXPECT_EQ(session_->GetBoolAtPath(("fire.entries.[" + std::to_string(i) + "].entryEnabled").c_str(), on), 0);
      enabled += on ? 1 : 0;
    }
    return enabled;
  }

  SheetHost host_;
  PageLog log_;
  SpySections spies_{};
  ManualConfigSheet *sheet_ = nullptr;
};

TEST_F(ManualSheetSimTest, ARebuildEnablesTheSectionsAndMusicFollowsAudio) {
  for (bool audio : {false, true}) {
    ASSERT_EQ(session_->SetBool(C("auPr"), audio), 0);
    log_.clear();
    host_.posted.clear();
    Rebuild();
    EXPECT_EQ(host_.Count(WM_WD_SECTIONS_ENABLE), 1u);
    EXPECT_EQ(sheet_->hasAudio(), audio);
    // Music's sub-pages are made either way; only with audio is it filled,
    // checked and stored.
    EXPECT_EQ(Logged("32 CreateSubPages"), 1u) << audio;
    EXPECT_EQ(Logged("32 Populate first"), audio ? 1u : 0u);
    log_.clear();
    // The result is not looked at, because the station's settings fail the whole check anyway;
    // what counts here is which sections were called.
    sheet_->ValidateAndCommitAll();
    EXPECT_EQ(Logged("32 Validate alerts"), audio ? 1u : 0u);
    EXPECT_EQ(Logged("32 Store"), audio ? 1u : 0u);
    log_.clear();
    // The focus walk asks Music with or without audio, unlike the fill, check and store walks.
    sheet_->FocusSetting(C("prnR"));
    EXPECT_EQ(Logged("32 Focus"), 1u) << audio;
  }
}

TEST_F(ManualSheetSimTest, AFailingWholeCheckShowsTheValidationErrors) {
  // The simulated station's password and WAN settings fail the whole check.
  Rebuild();
  // Starts on another section, so that the problems section being active at the end is the work of
  // the failed check.
  sheet_->SelectPage(kPageInternet, 17);
  log_.clear();
  EXPECT_FALSE(sheet_->ValidateAndCommitAll());
  EXPECT_EQ(Logged("80 Validate alerts"), 1u);
  EXPECT_EQ(Logged("80 Store"), 1u) << "the edits are stored before the check";
  EXPECT_EQ(log_.back(), "112 Populate");
  EXPECT_EQ(Logged("112 Ensure 112"), 1u);
  EXPECT_EQ(sheet_->GetActivePage(), spies_.errors);
  EXPECT_EQ(spies_.errors->GetSubPageSheet()->GetActivePage(), spies_.errors->GetSubPage(112));
}

TEST_F(ManualSheetSimTest, MonitorEventsReachTheSectionsInOrder) {
  Rebuild();
  sheet_->StartStatusMonitoring();
  // A second start while monitoring must change nothing; the count of starts at the end of the
  // test confirms it.
  sheet_->StartStatusMonitoring();
  ASSERT_TRUE(station_.Script().WaitForMonitorStarts(1));
  EXPECT_TRUE(sheet_->monitoring());

  // A disk event's pairs come flat; the status named in an event is read
  // again and its change told; a setting named is re-read for each section.
  KVOwned changedStatus(Make("{problems=[]uptime=%i}", 1));
  ASSERT_EQ(station_.SetProperty(C("sySt"), changedStatus.get()), 0);
  Push(Make("{drTY={waIP=10.0.1.9;}sySt=%i}", 1));
  // 112 is the last section in the order, so once its two lines are there the other sections have
  // been told as well.
  ASSERT_TRUE(PumpUntil([&] { return Logged("112 Status") == 1 && Logged("112 Event sySt waIP") == 1; }))
      << ::testing::PrintToString(log_);
  PageLog events;
  for (const std::string &line : log_) {
    // The lines for settings read again arrive at their own time, so only Event and Status lines
    // are kept for the comparison of order.
    if (line.find(" Event ") != std::string::npos || line.find(" Status") != std::string::npos) events.push_back(line);
  }
  PageLog expected;
  for (const char *what : {"Event sySt waIP", "Status"}) {
    // Steps through 0, 16 and so on to 112, which gives eight lines for the event followed by
    // eight for the status, sixteen in all.
    for (int code = 0; code <= 112; code += 16) expected.push_back(std::to_string(code) + " " + what);
  }
  EXPECT_EQ(events, expected);
  // The setting is read from the station after the event has been told, so its result needs a wait
  // of its own.
  ASSERT_TRUE(PumpUntil([&] { return Logged("64 Updated waIP extra") == 1; })) << ::testing::PrintToString(log_);
  EXPECT_EQ(Logged("16 Updated waIP"), 1u);
  // A setting the station lacks fails to be read again.
  Push(Make("{prnR=%i}", 1));
  ASSERT_TRUE(PumpUntil([&] { return Logged("112 Failed prnR -5") == 1; })) << ::testing::PrintToString(log_);
  EXPECT_EQ(Logged("64 Failed prnR -5 extra"), 1u);

  sheet_->StopStatusMonitoring();
  EXPECT_FALSE(sheet_->monitoring());
  EXPECT_FALSE(session_->IsMonitoring());
  EXPECT_EQ(station_.Script().MonitorStarts(), 1u) << "started once";
}

TEST_F(ManualSheetSimTest, NoMonitorForTheSettingsOfAFile) {
  KVOwned settings;
  ASSERT_EQ(session_->GetHandle()->model->ExportConfiguration(settings.out(), kModeCurrent, false,
                                                              UploadTime_At(1700000000, 0)),
            0);
  BaseStationConfigWin fromFile;
  ASSERT_EQ(fromFile.OpenWithSettings(settings.get()), 0);
  fromFile.GetHandle()->model->loadedFromFile = true;
  // The settings carry the monitor capability, so its absence cannot be the reason why no monitor
  // starts; the flag set above is.
  ASSERT_TRUE(fromFile.HasCapability(C("AMon")));
  sheet_->RebuildForSession(&fromFile);
  sheet_->StartStatusMonitoring();
  EXPECT_FALSE(sheet_->monitoring());
  EXPECT_FALSE(fromFile.IsMonitoring());
  // fromFile ends with this test, so the sheet is pointed back to the fixture's session before
  // TearDown destroys it.
  sheet_->SetSession(session_.get());
}

TEST_F(ManualSheetSimTest, APortConflictTurnsTheMappingOffUntilRevert) {
  Rebuild();
  ASSERT_EQ(EnabledMappings(), 2);
  CString message;
  ui::test::OnNextModal([&message](CDialog *alert) {
    GetControlText(alert, IDC_ERROR_MESSAGE, &message);
    ui::test::Click(alert->GetDlgItem(IDOK));
  });
  // 5009 lies within 5000-5010, so that mapping is switched off and the count falls from 2 to 1,
  // while the one for port 80 stays on.
  EXPECT_TRUE(sheet_->WarnPortConflicts(C("bsWC"), "5009", nullptr));
  EXPECT_NE(message.Find(u"conflicts with one of your port mappings"), -1) << message.ToUtf8();
  EXPECT_EQ(EnabledMappings(), 1);
  EXPECT_TRUE(session_->HasUnsavedChanges());

  // Nothing conflicts any more: nothing is told.
  EXPECT_FALSE(sheet_->WarnPortConflicts(C("bsWC"), "5009", nullptr));
  // The mapping was turned off only as an unsaved change in the session, so discarding the changes
  // restores it.
  ASSERT_EQ(session_->DiscardChanges(), 0);
  EXPECT_EQ(EnabledMappings(), 2) << "Revert brings the mapping back";
  // 6000 is in neither range. 5009, passed as the last argument, lies in the restored first range
  // and still causes no warning.
  EXPECT_FALSE(sheet_->WarnPortConflicts(C("bsWC"), "6000", "5009"));
}

}  // namespace
