// The manual configuration sheet over spy sections, on a session opened from
// a fixture station's settings: page paths, walks, result messages, tasks.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "app/controls/sheet_helpers.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "manual/pages/config_property_sheet.h"
#include "manual/sheet/manual_config_sheet.h"
#include "station/session/session_messages.h"
#include "station/validation/page_paths.h"
#include "tests/app/layout/layout_fixture.h"
#include "tests/manual/sheet/spy_pages.h"
#include "tests/support/kv_counted.h"

namespace {

using four_char_codes::C;

// Runs the real sheet with spy sections in place of its pages: each spy appends a line such as "16
// Store" to one shared log, and the host window records the messages posted to it. A test changes
// a spy's flags or sends the sheet a message, then compares the log, the posted messages and the
// active page with what it expects. The order of the log lines is the order of the sheet's walk.
// SetUp clears both records after the rebuild, so a test sees only its own calls, and steps that
// post messages need a pump before the host is checked.
class ManualConfigSheetTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(host_.Make());
    session_ = OpenSessionWithPorts(4);
    ASSERT_NE(session_, nullptr);
    sheet_ = MakeSpySheet(&log_, &spies_);
    sheet_->AddPages();
    ASSERT_EQ(CreateEmbeddedSheet(&host_, sheet_, false, WS_CHILD | WS_VISIBLE, 0), 0);
    FitSheetToRect(&host_, sheet_, 0, 0, 800, 540);
    sheet_->RebuildForSession(session_.get());
    ui::test::Pump();
    Forget();
  }
  void TearDown() override {
    // The sheet is null here when a test has already destroyed and deleted it.
    if (sheet_) sheet_->DestroyWindow();
    delete sheet_;
    host_.DestroyWindow();
    session_.reset();
    UiTest::TearDown();
  }
  void Forget() {
    log_.clear();
    host_.posted.clear();
  }
  // Gives null when the active page is not a ConfigPage.
  ConfigPage *ActiveSection() { return dynamic_cast<ConfigPage *>(sheet_->GetActivePage()); }
  // A new dictionary from a builder format.
  static KVTypeRef Make(const char *format, const char *text) {
    // The new reference is not released by the tests that send it: it travels in a message's
    // WPARAM and the sheet takes it over.
    KVTypeRef made = nullptr;
    EXPECT_EQ(KVCreateFormatted(nullptr, &made, format, text), 0) << format;
    return made;
  }

  SheetHost host_;
  std::unique_ptr<BaseStationConfigWin> session_;
  PageLog log_;
  SpySections spies_{};
  ManualConfigSheet *sheet_ = nullptr;
};

// What a page path does; for kShows the section and the sub-page code shown.
struct PathEffect {
  // kShows selects a page, kOpens leaves one line in the log, kUploadCommand posts a command to
  // the host, and kNothing does none of these. With the last three the shown section must stay as
  // it was.
  enum Kind { kShows, kNothing, kUploadCommand, kOpens } kind;
  // The section's code, while subCode is that of the page inside it: Internet.TCPIP is sub-page 17
  // in section 16. Both are read only for kShows.
  int32_t pageCode = 0;
  int32_t subCode = 0;
  const char *opened = nullptr;
};

const std::map<std::string, PathEffect> &PathEffects() {
  static const std::map<std::string, PathEffect> effects = {
      {"Wendock.Summary", {PathEffect::kShows, 0, 1}},
      {"Wendock.Summary.Version", {PathEffect::kUploadCommand}},
      {"Wendock.Wireless", {PathEffect::kShows, 0, 1}},
      {"Wendock.Wireless.Options", {PathEffect::kOpens, 0, 0, "0 open wireless options"}},
      {"Wendock.Wireless.CorvaWiFiConnect", {PathEffect::kOpens, 0, 0, "0 open enrolment options"}},
      {"Wendock.BaseStation", {PathEffect::kShows, 0, 3}},
      {"Wendock.BaseStation.Options", {PathEffect::kOpens, 0, 0, "0 open base station options"}},
      {"Wendock.BaseStation.Hostname", {PathEffect::kNothing}},
      {"Wendock.WDS", {PathEffect::kShows, 0, 2}},
      {"Wendock.ACL", {PathEffect::kShows, 0, 5}},
      {"Wendock.GuNe", {PathEffect::kShows, 0, 4}},
      {"Internet.Main", {PathEffect::kShows, 16, 16}},
      {"Internet.TCPIP", {PathEffect::kShows, 16, 17}},
      {"Internet.Modem", {PathEffect::kShows, 16, 18}},
      {"Internet.DHCP", {PathEffect::kShows, 16, 19}},
      {"Internet.NAT", {PathEffect::kShows, 16, 20}},
      {"Music", {PathEffect::kShows, 32, 32}},
      {"USB", {PathEffect::kNothing}},
      {"Drives.Disks", {PathEffect::kShows, 64, 64}},
      {"Drives.FileSharing", {PathEffect::kShows, 64, 65}},
      {"Drives.Accounts", {PathEffect::kShows, 64, 64}},
      {"Advanced.Nubimesh", {PathEffect::kShows, 80, 80}},
      {"Advanced.Firewall", {PathEffect::kShows, 80, 82}},
      {"Advanced.PortMapping", {PathEffect::kShows, 80, 81}},
      {"Advanced.Dialin", {PathEffect::kShows, 80, 84}},
      {"Advanced.IPv6", {PathEffect::kShows, 80, 83}},
      {"Advanced.IPv6Firewall", {PathEffect::kNothing}},
      {"Advanced.Statistics", {PathEffect::kShows, 80, 85}},
  };
  return effects;
}

TEST_F(ManualConfigSheetTest, EveryPagePathAndTheCodesWithoutOneShowTheirPage) {
  KVOwned paths(KVDictionaryCreateStandard());
  ASSERT_EQ(FillPagePaths(paths.get()), 0);
  std::vector<std::pair<uint32_t, PathEffect>> cases;
  KVDictionaryApplyFunction(
      paths.get(),
      [](KVTypeRef key, KVTypeRef value, void *context) {
        // The callback is a plain function without captures, so the vector reaches it through the
        // context pointer.
        auto *out = static_cast<std::vector<std::pair<uint32_t, PathEffect>> *>(context);
        std::string path = KVStringGetCStringPtr(value, kKVStringEncodingUTF8);
        auto effect = PathEffects().find(path);
        // A failed ASSERT leaves only this callback and the dictionary walk goes on; the count
        // checked after the walk would then come out short as well.
        ASSERT_NE(effect, PathEffects().end()) << "a path of no known effect: " << path;
        const char *code = KVStringGetCStringPtr(key, kKVStringEncodingUTF8);
        // The key's four characters are packed into the numeric code that SelectPageForSetting
        // takes.
        out->push_back({FourCharCode({code[0], code[1], code[2], code[3], 0}), effect->second});
      },
      &cases);
  ASSERT_EQ(cases.size(), kPagePathCount);
  for (auto &[code, effect] : cases) {
    // syVs is expected to show, open and post nothing, whatever effect the table gives for its
    // path.
    if (code == C("syVs")) effect = {PathEffect::kNothing};
  }
  // Codes the session has no path for.
  cases.push_back({C("bsSS"), {PathEffect::kShows, 112, 113}});
  cases.push_back({C("prnI"), {PathEffect::kShows, 48, 48}});
  cases.push_back({C("raSL"), {PathEffect::kShows, 96, 97}});
  // A code with neither a path nor a page of its own leaves the sheet where it is.
  cases.push_back({C("zzzz"), {PathEffect::kNothing}});

  for (const auto &[code, effect] : cases) {
    const std::string name = PropertyCodeToString(code);
    // Each case starts from the logs section, so a code that does nothing can be told by that
    // section still being active. raSL stays within section 96 and moves from sub-page 96 to 97.
    ASSERT_NE(sheet_->SelectPage(kPageLogs, 96), nullptr);
    ui::test::Pump();
    Forget();
    ConfigPage *shown = sheet_->SelectPageForSetting(code);
    ui::test::Pump();
    switch (effect.kind) {
      case PathEffect::kShows:
        ASSERT_NE(shown, nullptr) << name;
        EXPECT_EQ(shown->pageCode, effect.subCode) << name;
        EXPECT_EQ(ActiveSection(), sheet_->GetPageByCode(effect.pageCode)) << name;
        // The section being active is not enough: inside it, the nested sheet must have the
        // returned page in front.
        EXPECT_EQ(shown->GetOwnerSheet()->GetActivePage(), shown) << name;
        // Only the last posted message is compared here, while the cases that show no page compare
        // the whole list.
        EXPECT_EQ(host_.posted.back(), (SheetHost::Posted{WM_WD_SECTION_SELECTED, WPARAM(effect.pageCode)})) << name;
        break;
      case PathEffect::kNothing:
      case PathEffect::kOpens:
      case PathEffect::kUploadCommand: {
        EXPECT_EQ(shown, nullptr) << name;
        EXPECT_EQ(ActiveSection(), sheet_->GetPageByCode(kPageLogs)) << name;
        EXPECT_EQ(log_, effect.kind == PathEffect::kOpens ? PageLog{effect.opened} : PageLog{}) << name;
        std::vector<SheetHost::Posted> posted;
        if (effect.kind == PathEffect::kUploadCommand) posted.push_back({WM_COMMAND, ID_UPLOAD_FIRMWARE_COMMAND});
        EXPECT_EQ(host_.posted, posted) << name;
        break;
      }
    }
  }
}

TEST_F(ManualConfigSheetTest, SelectingTheProblemsFirstPreparesTheirSubPage) {
  ConfigPage *shown = sheet_->SelectPage(kPageErrors, 113);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->pageCode, 113);
  // The sub-page is prepared before the section is filled; the two lines in the other order would
  // fail.
  EXPECT_EQ(log_, (PageLog{"112 Ensure 113", "112 Populate"}));
  // 113 is a sub-page inside the problems section, and as a section code it finds nothing.
  EXPECT_EQ(sheet_->SelectPage(kPageErrors + 1, 113), nullptr) << "a code of no section";
  // Internet's sub-pages run from 16 to 20, so 21 is the first code past them.
  EXPECT_EQ(sheet_->SelectPage(kPageInternet, 21), nullptr) << "a sub code of no sub-page";
}

TEST_F(ManualConfigSheetTest, FocusSettingAsksEverySectionWhenThePathShowsNoPage) {
  ASSERT_FALSE(sheet_->hasAudio());
  // prnR's path, USB, shows nothing: each section is asked, Music too.
  EXPECT_FALSE(sheet_->FocusSetting(C("prnR")));
  // The walk ends at 80: the statistics and problems sections, 96 and 112, are not asked.
  EXPECT_EQ(log_, (PageLog{"0 Focus", "16 Focus", "32 Focus", "48 Focus", "64 Focus", "80 Focus"}));
  auto *printers = dynamic_cast<SpySubPage *>(spies_.printers->GetSubPage(48));
  ASSERT_NE(printers, nullptr);
  // The focus lands in the printers' edit although the answer was false, so the result cannot be
  // read as "nothing was focused".
  EXPECT_EQ(CWnd::GetFocus(), &printers->edit);
  EXPECT_EQ(ActiveSection(), spies_.printers);

  // The first section that reports the control ends the walk.
  Forget();
  spies_.internet->focuses = true;
  // Internet is second in the order, so the log stops after two lines and the printers section is
  // not reached.
  EXPECT_TRUE(sheet_->FocusSetting(C("prnR")));
  EXPECT_EQ(log_, (PageLog{"0 Focus", "16 Focus"}));

  // A setting whose page is shown is focused there, and the answer is false.
  Forget();
  EXPECT_FALSE(sheet_->FocusSetting(C("bsNM")));
  // No section logs a Focus line, because the path already led to the page and the walk is not
  // needed.
  EXPECT_EQ(log_, PageLog{});
  EXPECT_EQ(ActiveSection(), spies_.wendock);
  EXPECT_EQ(spies_.wendock->GetSubPageSheet()->GetActivePage(), spies_.wendock->GetSubPage(1));
}

TEST_F(ManualConfigSheetTest, WalksFollowTheSectionOrderAndStopAtARefusal) {
  ASSERT_FALSE(sheet_->hasAudio());
  EXPECT_TRUE(sheet_->CommitAllPages());
  // Music, 32, is left out without audio, and neither 96 nor 112 is stored while another section
  // is shown.
  EXPECT_EQ(log_, (PageLog{"0 Store", "16 Store", "48 Store", "64 Store", "80 Store"}));
  Forget();
  sheet_->PopulateAllPages(true);
  // Filling covers more than storing: 96 and 112 are included, and only Music is missing.
  EXPECT_EQ(log_, (PageLog{"0 Populate first", "16 Populate first", "48 Populate first", "64 Populate first",
                           "80 Populate first", "96 Populate first", "112 Populate first"}));

  // The problems section is stored only while it is shown.
  ASSERT_NE(sheet_->SelectPage(kPageErrors, 112), nullptr);
  Forget();
  spies_.errors->storable = false;
  EXPECT_FALSE(sheet_->CommitAllPages());
  EXPECT_EQ(log_.back(), "112 Store");

  Forget();
  spies_.errors->storable = true;
  spies_.drives->storable = false;
  EXPECT_FALSE(sheet_->CommitAllPages());
  // The refusing section has its own line because it was asked; 80 and 112 after it were not.
  EXPECT_EQ(log_, (PageLog{"0 Store", "16 Store", "48 Store", "64 Store"}));

  // The walk before an import goes on past the refusal, the problems
  // section, shown, included.
  Forget();
  sheet_->CommitEveryPageThatCan();
  // Statistics, 96, stays out of this walk too, so going on past a refusal does not widen the set
  // of sections.
  EXPECT_EQ(log_, (PageLog{"0 Store", "16 Store", "48 Store", "64 Store", "80 Store", "112 Store"}));
}

TEST_F(ManualConfigSheetTest, AWriteIsCheckedPageByPageThenCommittedElseTheErrorsAreShown) {
  // A refusing page ends the check at once, and the errors are not shown.
  spies_.internet->valid = false;
  EXPECT_FALSE(sheet_->ValidateAndCommitAll());
  // Section 0 passes and 16 refuses. No Store line follows, so nothing has been committed when the
  // check fails.
  EXPECT_EQ(log_, (PageLog{"0 Validate alerts", "16 Validate alerts"}));
  EXPECT_NE(ActiveSection(), spies_.errors);

  // A page that cannot store its edits shows the validation errors.
  Forget();
  spies_.internet->valid = true;
  // Advanced passes its own check and refuses only at the store step, so the failure comes from
  // the commit and not from the page check.
  spies_.advanced->storable = false;
  EXPECT_FALSE(sheet_->ValidateAndCommitAll());
  EXPECT_EQ(log_.back(), "112 Populate");
  EXPECT_EQ(ActiveSection(), spies_.errors);
  EXPECT_EQ(spies_.errors->GetSubPageSheet()->GetActivePage(), spies_.errors->GetSubPage(112));
}

TEST_F(ManualConfigSheetTest, SectionsAreFoundByTheirCodesOnly) {
  struct Case {
    int32_t code;
    ConfigPage *page;
  } cases[] = {{0, spies_.wendock},    {16, spies_.internet}, {32, spies_.audio},     {48, spies_.printers},
               {64, spies_.drives},    {80, spies_.advanced}, {96, spies_.statistics}, {112, spies_.errors},
               {-1, nullptr},          {1, nullptr},          {113, nullptr},         {128, nullptr}};
  // Sections sit at multiples of 16 from 0 to 112. 1 and 113 fall between those steps and 128 is
  // one step past the last, so all three give null, as does -1.
  for (const Case &c : cases) EXPECT_EQ(sheet_->GetPageByCode(c.code), c.page) << c.code;
}

TEST_F(ManualConfigSheetTest, HelpNamesTheShownSubPage) {
  EXPECT_EQ(sheet_->GetHelpTopicId(), 0) << "the blank page until a section is chosen";
  // A sub-page code of -1 leaves the choice of sub-page to the section.
  sheet_->SelectPage(kPageWendock, -1);
  // The topic is 3000 plus the sub-page code: 0 gives 3000 here, and sub-page 65 gives 3065 below.
  EXPECT_EQ(sheet_->GetHelpTopicId(), 3000) << "the summary after a rebuild";
  sheet_->SelectPage(kPageDisks, 65);
  EXPECT_EQ(sheet_->GetHelpTopicId(), 3065);
}

TEST_F(ManualConfigSheetTest, ResultMessagesReachEverySectionInOrder) {
  // Messages go to all eight sections, Music included, unlike the walks that store and fill.
  const PageLog all = {"0", "16", "32", "48", "64", "80", "96", "112"};
  // Builds one expected line per section in order. Only the line of section 64 can carry the
  // suffix, which refresh results have and events do not.
  auto expect = [&](const std::string &what, const char *extraOn64) {
    PageLog expected;
    for (const std::string &code : all) expected.push_back(code + " " + what + (code == "64" ? extraOn64 : ""));
    return expected;
  };
  // A disk event's entries are seen at the top level.
  sheet_->SendMessage(WM_WD_MONITOR_EVENT, reinterpret_cast<WPARAM>(Make("{a=%sdrTY={d1=x;}}", "1")));
  EXPECT_EQ(log_, expect("Event a d1 drTY", ""));
  Forget();
  sheet_->SendMessage(WM_WD_MONITOR_EVENT, reinterpret_cast<WPARAM>(Make("{a=%s}", "1")));
  EXPECT_EQ(log_, expect("Event a", ""));

  Forget();
  sheet_->SendMessage(WM_WD_SETTING_REFRESHED, reinterpret_cast<WPARAM>(Make("{result=0;setting=%s}", "raNm")), 7);
  EXPECT_EQ(log_, expect("Updated raNm", " extra"));
  Forget();
  KVTypeRef failed = BaseStationConfigWin::MakeSettingResult(-6722, C("MaSt"));
  sheet_->SendMessage(WM_WD_SETTING_REFRESH_FAILED, reinterpret_cast<WPARAM>(failed), 7);
  EXPECT_EQ(log_, expect("Failed MaSt -6722", " extra"));

  // Without a status to refresh the problem list from, a change reaches no
  // page (the station simulation shows a status that does).
  Forget();
  sheet_->SendMessage(WM_WD_STATUS_READY, 1);
  EXPECT_EQ(log_, PageLog{});
}

TEST_F(ManualConfigSheetTest, MessagesOfNoUseCallNoPage) {
  struct Case {
    UINT message;
    KVTypeRef payload;  // handed to the sheet
  } cases[] = {
      {WM_WD_MONITOR_EVENT, nullptr},
      {WM_WD_MONITOR_EVENT, Make("%s", "not a dictionary")},
      {WM_WD_SETTING_REFRESHED, Make("[%s]", "raNm")},
      {WM_WD_SETTING_REFRESHED, Make("{result=%s}", "0")},
      {WM_WD_SETTING_REFRESHED, Make("{setting=%s}", "toolong")},
      {WM_WD_SETTING_REFRESH_FAILED, Make("{setting=%s}", "raNm")},
  };
  for (const Case &c : cases) {
    // The payloads fail in turn as null, a string instead of a dictionary, an array, a result that
    // names no setting, a name longer than four characters, and a failure without a result code.
    // Each has to be dropped before a section sees it.
    sheet_->SendMessage(c.message, reinterpret_cast<WPARAM>(c.payload), 0);
    EXPECT_EQ(log_, PageLog{}) << c.message;
  }
}

TEST_F(ManualConfigSheetTest, PayloadsQueuedForADestroyedSheetAreFreed) {
  // The count runs on across tests, so only the difference from this starting value is compared.
  const int64_t before = CountedFinalizations();
  for (UINT message : {WM_WD_MONITOR_EVENT, WM_WD_SETTING_REFRESHED, WM_WD_SETTING_REFRESH_FAILED}) {
    CountedObject *counted = CreateCounted(1);
    KVTypeRef payload = nullptr;
    ASSERT_EQ(KVCreateFormatted(nullptr, &payload, "{held=%O}", counted), 0);
    // The payload now holds the last reference, so the counted object is finalized exactly when
    // the payload is freed.
    KVRelease(counted);
    // Nothing pumps the queue after this, so the three messages are still undelivered when the
    // window is destroyed.
    ASSERT_TRUE(sheet_->PostMessage(message, reinterpret_cast<WPARAM>(payload), 0));
  }
  sheet_->DestroyWindow();
  EXPECT_EQ(CountedFinalizations() - before, 3);
  EXPECT_EQ(log_, PageLog{});
  delete sheet_;
  // Cleared so that TearDown does not touch the deleted sheet.
  sheet_ = nullptr;
}

TEST_F(ManualConfigSheetTest, OneDiskTaskAtATimeHoldsTheDisksSection) {
  sheet_->EndMaintenanceTask();
  ui::test::Pump();
  EXPECT_EQ(host_.Count(WM_WD_SECTIONS_ENABLE), 0u) << "no task runs";

  sheet_->BeginMaintenanceTask(C("EraI"));
  // A second task is ignored while the first runs: the sections are disabled once and the task
  // stays EraI.
  sheet_->BeginMaintenanceTask(C("ArcI"));
  ui::test::Pump();
  EXPECT_EQ(host_.Count(WM_WD_SECTIONS_DISABLE), 1u);
  EXPECT_EQ(sheet_->maintenanceTask(), C("EraI"));
  EXPECT_EQ(ActiveSection(), spies_.drives);

  // Moves away during the task, so the last check shows that ending it brings the drives section
  // back.
  sheet_->SelectPage(kPageInternet, 16);
  sheet_->EndMaintenanceTask();
  ui::test::Pump();
  EXPECT_EQ(host_.Count(WM_WD_SECTIONS_ENABLE), 1u);
  EXPECT_FALSE(sheet_->maintenanceRunning());
  EXPECT_EQ(ActiveSection(), spies_.drives);
}

}  // namespace
