// The session controller's asynchronous operations against the simulated
// station, on virtual time, reporting to a headless message sink.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "platform/sync/sync_clock.h"
#include "platform/sync/sync_wait.h"
#include "station/session/base_station_config_win.h"
#include "station/session/session_messages.h"
#include "station/common/station_errors.h"
#include "station/files/time_zones.h"
#include "station/model/key_paths.h"
#include "station/wcp/wcp_message.h"
#include "core/kv/kv_format_builder.h"
#include "platform/net/net_errors.h"
#include "tests/sim/session_async_fixture.h"
#include "tests/station/settings/settings_station_fixture.h"
#include "tests/support/session_test_peer.h"

namespace {

using four_char_codes::C;

// What a completion function was called with; signalled once it was.
struct Completion {
  // Starts unsignalled, because the cases that expect a posted message check with a zero time-out
  // that the event is still unset.
  HANDLE called = CreateEvent(TRUE, FALSE);
  BaseStationConfigWin *session = nullptr;
  // Starts at 1, a value no case expects, so a function that was not called cannot pass for
  // success, which is 0.
  int32_t error = 1;
  ~Completion() { CloseHandle(called); }
  // Static, so it can be passed as a plain function pointer; the object travels as userData and
  // has to outlive the operation. Both results are stored before the event is set, so whoever
  // returns from Wait reads them complete.
  static void Record(BaseStationConfigWin *session, int32_t error, void *userData) {
    auto *completion = static_cast<Completion *>(userData);
    completion->session = session;
    completion->error = error;
    SetEvent(completion->called);
  }
  // Blocks without dispatching messages. A test that also wants to know what was posted to the
  // window has to call PumpPending afterwards, and a completion that is not called hangs the test
  // instead of failing it.
  bool Wait() { return WaitForSingleObject(called, INFINITE) == WAIT_OBJECT_0; }
};

TEST_F(SessionAsyncTest, ReadPostsDoneAndCachesTheIdentity) {
  OpenAndRead();
  SessionMessage done = sink_->Last(WM_WD_CONFIG_READ_DONE);
  EXPECT_EQ(done.wParam, 0);
  EXPECT_EQ(done.lParam, Self());
  EXPECT_EQ(session_->ProductId(), static_cast<int32_t>(kSimProductSRP));
  // A read leaves the restart flag clear, in contrast to a successful write, after which WriteTest
  // expects it set.
  EXPECT_FALSE(session_->IsRestarting());
}

// Where a failed read is reported: a wrong password always reaches the
// window; other errors go to the completion function when there is one.
struct ReadFailureCase {
  const char *name;
  bool wrongPassword;  // else the station refuses the property request
  bool window;
  bool completion;
  bool posted;  // 1225, else the completion function
  // Expected as wParam of the posted message or as the error argument of the completion function,
  // depending on posted.
  int32_t error;
};

class ReadFailureTest : public SessionAsyncTest, public ::testing::WithParamInterface<ReadFailureCase> {};

// Makes the read fail in one of two ways, then checks both receivers: the expected one has the
// error, and the other has received nothing. Checking one side alone would miss an error that is
// reported twice.
TEST_P(ReadFailureTest, ReachesTheRightReceiver) {
  const ReadFailureCase &c = GetParam();
  StartStation();
  // The count of -1 refuses every property request, not just the first, so a repeated request
  // could not turn the read into a success.
  if (!c.wrongPassword) station_.SetFault({SimFaultKind::kHeaderStatus, kRefusedErr, kWCPCommandGetProperties, -1});
  Connect(c.wrongPassword ? "wrong" : kSessionPassword);
  Completion completion;
  // The address of completion is passed even when no function is, so the posted message can be
  // checked for carrying userData through unchanged in both cases.
  ASSERT_EQ(session_->ReadConfigurationAsync(c.window ? Window() : nullptr,
                                             c.completion ? Completion::Record : nullptr, &completion),
            0);
  if (c.posted) {
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_FAILED));
    SessionMessage failed = sink_->Last(WM_WD_CONFIG_READ_FAILED);
    EXPECT_EQ(failed.wParam, c.error);
    // The message carries what is needed to start the same read again: the session, the completion
    // function and its userData. Losing one of them would make a retry report to the wrong place.
    EXPECT_EQ(failed.retry.session, session_.get());
    EXPECT_EQ(failed.retry.completion, c.completion ? Completion::Record : nullptr);
    EXPECT_EQ(failed.retry.userData, &completion);
    EXPECT_EQ(WaitForSingleObject(completion.called, 0), WAIT_TIMEOUT);
  } else {
    ASSERT_TRUE(completion.Wait());
    EXPECT_EQ(completion.session, session_.get());
    EXPECT_EQ(completion.error, c.error);
    // Dispatches whatever is already queued before counting. Without this a message posted by
    // mistake could still sit in the queue, and the count of 0 would prove nothing.
    PumpPending();
    EXPECT_EQ(sink_->Count(WM_WD_CONFIG_READ_FAILED), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadFailureTest,
    ::testing::Values(ReadFailureCase{"WrongPasswordWithCompletion", true, true, true, true, kWrongPasswordErr},
                      ReadFailureCase{"WrongPasswordWithoutWindow", true, false, true, false, kWrongPasswordErr},
                      ReadFailureCase{"RefusedWithCompletion", false, true, true, false, kRefusedErr},
                      ReadFailureCase{"RefusedWithoutCompletion", false, true, false, true, kRefusedErr}),
    [](const ::testing::TestParamInfo<ReadFailureCase> &info) { return std::string(info.param.name); });

// A write is tried up to five times, and only where another try can help.
struct WriteCase {
  const char *name;
  SimFault fault;
  int32_t refusedStatus;  // the station's status for syNm, 0 to take it
  UINT message;
  int32_t error;
  // Set requests expected at the station, refused and served ones added together.
  size_t tries;
};

class WriteTest : public SessionAsyncTest, public ::testing::WithParamInterface<WriteCase> {};

// Edits one setting, writes it against the fault of the case and compares the outcome with the
// number of tries. In RefusedFourTimesThenTaken the station logs four faulted set requests and one
// served set, 4 + 1 = 5 tries, and the write is reported done with error 0. In RefusedFiveTimes it
// is 5 + 0 = 5, and the last refusal is what the window gets.
TEST_P(WriteTest, ReportsAfterItsTries) {
  const WriteCase &c = GetParam();
  OpenAndRead();
  // Set after the read, so that opening and reading the station are not touched by it. The last
  // case has an empty fault and relies on the element status below instead.
  station_.SetFault(c.fault);
  // Here the request as a whole is served and just the one element is refused, which is a
  // different path from a fault in the header.
  if (c.refusedStatus != 0) station_.Script().SetElementStatus(C("syNm"), c.refusedStatus);
  ASSERT_EQ(session_->SetString(C("syNm"), "Den"), 0);
  ASSERT_EQ(session_->WriteConfigurationAsync(Window(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(c.message));
  SessionMessage reported = sink_->Last(c.message);
  EXPECT_EQ(reported.wParam, c.error);
  EXPECT_EQ(reported.lParam, Self());
  // Refused tries are logged as they come; a served one once it is read.
  size_t tries = station_.Script().Sets().size();
  // Adds the faulted set requests to the served ones from Sets. Counting a served request here as
  // well would count that try twice.
  for (const SimRequest &request : station_.Requests()) {
    tries += request.command == kWCPCommandSetProperties && request.faulted ? 1 : 0;
  }
  EXPECT_EQ(tries, c.tries);
  // The flag follows the reported error, not what the station did: in
  // SettingRefusedIsNoPlainSuccess the station serves the request and restarts, yet the session
  // reports a failure and does not count as restarting.
  EXPECT_EQ(session_->IsRestarting(), c.error == 0);
  // A write the station served ends in its restart.
  if (!station_.Script().Sets().empty()) {
    EXPECT_TRUE(station_.WaitForRestarts(1));
  }
}

// The fault counts matter. With 4 the fifth try gets through, and with 5 all tries are used up.
// The wrong password and the broken connection also have 5, so the fault would still be there for
// a second try; a count of one try shows that the session stopped by itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, WriteTest,
    ::testing::Values(
        WriteCase{"RefusedFourTimesThenTaken", {SimFaultKind::kHeaderStatus, kRefusedErr, kWCPCommandSetProperties, 4},
                  0, WM_WD_CONFIG_WRITE_DONE, 0, 5},
        WriteCase{"RefusedFiveTimes", {SimFaultKind::kHeaderStatus, kRefusedErr, kWCPCommandSetProperties, 5},
                  0, WM_WD_CONFIG_WRITE_FAILED, kRefusedErr, 5},
        WriteCase{"WrongPasswordIsNotRetried",
                  {SimFaultKind::kHeaderStatus, kWrongPasswordErr, kWCPCommandSetProperties, 5}, 0,
                  WM_WD_CONFIG_WRITE_FAILED, kWrongPasswordErr, 1},
        WriteCase{"BrokenConnectionIsNotRetried", {SimFaultKind::kReset, 0, kWCPCommandSetProperties, 5}, 0,
                  WM_WD_CONFIG_WRITE_FAILED, WSAECONNRESET, 1},
        WriteCase{"SettingRefusedIsNoPlainSuccess", {}, -6, WM_WD_CONFIG_WRITE_FAILED, kRefusedErr, 1}),
    [](const ::testing::TestParamInfo<WriteCase> &info) { return std::string(info.param.name); });

// Before writing, a station whose timz comes from an older time-zone table
// gets a timz built from the current one.
struct TimeZoneCase {
  const char *stationVersion;
  // Whether the set request is expected to contain timz.
  bool rewritten;
};

class TimeZoneWriteTest : public SessionAsyncTest, public ::testing::WithParamInterface<TimeZoneCase> {};

// Gives the station its features and its timz before it starts, reads it, then writes without
// making an edit. A timz in the set request can therefore come only from the write itself, not
// from a change by the user.
TEST_P(TimeZoneWriteTest, RewritesOnlyForANewerTable) {
  ASSERT_EQ(LoadTimeZoneTable(FixturePath("resources/timezones.kvb0").c_str()), 0);  // version 2025b
  ApplyProfile();
  std::vector<uint8_t> features;
  // Packs the codes back to back, high byte first, four bytes a code, so these four make a value
  // of 16 bytes.
  for (uint32_t code : {C("RsIN"), C("afup"), C("SySt"), C("RTCl")}) {
    for (int shift = 24; shift >= 0; shift -= 8) features.push_back(static_cast<uint8_t>(code >> shift));
  }
  KVTypeRef value = KVDataCreate(nullptr, features.data(), static_cast<int32_t>(features.size()));
  ASSERT_EQ(station_.SetProperty(C("feat"), value), 0);
  // Gives up the reference created above once the station has been handed the value; the variable
  // is then reused for timz.
  KVRelease(value);
  ASSERT_EQ(KVCreateFormatted(nullptr, &value, "{zoneName=%szoneFile=%szoneVersion=%s}", "Europe/Paris",
                              "Europe/Paris", GetParam().stationVersion),
            0);
  ASSERT_EQ(station_.SetProperty(C("timz"), value), 0);
  KVRelease(value);
  ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
  Connect();
  ASSERT_EQ(session_->ReadConfigurationAsync(Window(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE));

  ASSERT_EQ(session_->WriteConfigurationAsync(Window(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_WRITE_DONE));
  std::vector<SimSetRequest> sets = station_.Script().Sets();
  // Has to hold before sets[0] is read below, hence an assertion that ends the test.
  ASSERT_EQ(sets.size(), 1u);
  bool sent = std::find(sets[0].codes.begin(), sets[0].codes.end(), C("timz")) != sets[0].codes.end();
  EXPECT_EQ(sent, GetParam().rewritten);
  EXPECT_TRUE(station_.WaitForRestarts(1));
  // Undoes the load at the top, so the table does not stay in place for tests that run later in
  // the same process.
  ReleaseTimeZoneTable();
}

// Measured against table version 2025b: 2019a is older and is rewritten, 2030a is newer and is
// left alone. 2025B counts as the same version, so the comparison must ignore case; by plain
// character codes B sorts before b, and the station would look older.
INSTANTIATE_TEST_SUITE_P(Versions, TimeZoneWriteTest,
                         ::testing::Values(TimeZoneCase{"2019a", true}, TimeZoneCase{"2025B", false},
                                           TimeZoneCase{"2030a", false}),
                         [](const ::testing::TestParamInfo<TimeZoneCase> &info) {
                           return std::string("Station") + info.param.stationVersion;
                         });

// A write after a read sends the user's edit and the codes every write
// brings up to date, nothing the station holds already.
TEST_F(SessionAsyncTest, AWriteAfterAReadSendsTheEditAndTheFixedCodesOnly) {
  OpenAndRead();
  ASSERT_EQ(session_->SetString(C("syNm"), "Den"), 0);
  ASSERT_EQ(session_->WriteConfigurationAsync(Window(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_WRITE_DONE));
  const std::vector<SimSetRequest> sets = station_.Script().Sets();
  ASSERT_EQ(sets.size(), 1u);
  std::vector<std::string> sent;
  for (uint32_t code : sets[0].codes) sent.push_back(PropertyCodeToString(code));
  // Sorted so that the check does not depend on the order of codes in the request. Capitals sort
  // first, which puts "WAU " at the front; its trailing space belongs to the four-character code.
  std::sort(sent.begin(), sent.end());
  EXPECT_EQ(sent, (std::vector<std::string>{"WAU ", "acFN", "acRI", "ctim", "lcVs", "syNm"}));
  EXPECT_TRUE(station_.WaitForRestarts(1));
}

// A cancel counts for the operation it was asked during: one asked while
// nothing runs is not carried into the next read.
TEST_F(SessionAsyncTest, ACancelAskedBetweenOperationsLeavesTheNextReadAlone) {
  OpenAndRead();
  session_->RequestCancel();
  ASSERT_EQ(session_->ReadConfigurationAsync(Window(), nullptr, nullptr), 0);
  // Waits for two, since the read inside OpenAndRead has already delivered the first message.
  EXPECT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 2));
  EXPECT_EQ(sink_->Count(WM_WD_CONFIG_READ_FAILED), 0u);
}

TEST_F(SessionAsyncTest, WriteWithCompletionCallsItAndLeavesAnArchiveCopy) {
  OpenAndRead();
  ASSERT_EQ(session_->SetString(C("syNm"), "Den"), 0);
  Completion completion;
  ASSERT_EQ(session_->WriteConfigurationAsync(Window(), Completion::Record, &completion), 0);
  ASSERT_TRUE(completion.Wait());
  EXPECT_EQ(completion.error, 0);
  EXPECT_TRUE(station_.WaitForRestarts(1));
  // The completion function took the place of the window's message, although a window was given
  // too; pumping first makes the count of 0 meaningful.
  PumpPending();
  EXPECT_EQ(sink_->Count(WM_WD_CONFIG_WRITE_DONE), 0u);

  std::vector<std::string> copies;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(folders_.root())) {
    if (entry.is_regular_file() && entry.path().extension() == ".xml") copies.push_back(entry.path().filename());
  }
  // Exactly one copy, named after the edited syNm, so the archive holds the configuration as
  // written and not as it was read.
  EXPECT_EQ(copies, std::vector<std::string>{"Den (0011240A0B0D).xml"});
}

// Follows one upload from the first progress message to the restart, advancing virtual time until
// the expected messages have arrived. It stops once in the middle, because the state between the
// first progress and the end can be seen only there.
TEST_F(SessionAsyncTest, FirmwareWithProgressPostsItUntilDoneThenRestarts) {
  OpenAndRead();
  std::vector<uint8_t> image = SimProfile_FirmwareImage(kSimProductSRP);
  ASSERT_EQ(session_->UploadFirmwareDataAsync(Window(), image.data(), image.size()), 0);
  // The caller's image is its own at once.
  std::fill(image.begin(), image.end(), 0);
  // The station installs in four steps, one read of its progress each.
  ASSERT_TRUE(AdvanceUntil([&] { return sink_->Count(WM_WD_FIRMWARE_UPLOAD_PROGRESS) == 1; }));
  // Set as soon as the first progress has been reported, while the upload is not yet reported
  // done.
  EXPECT_TRUE(session_->IsRestarting());
  EXPECT_EQ(sink_->Count(WM_WD_FIRMWARE_UPLOAD_DONE), 0u);
  ASSERT_TRUE(AdvanceUntil([&] { return sink_->Count(WM_WD_FIRMWARE_UPLOAD_DONE) == 1; }));

  std::vector<intptr_t> done;
  for (const SessionMessage &message : sink_->Messages()) {
    if (message.message != WM_WD_FIRMWARE_UPLOAD_PROGRESS) continue;
    done.push_back(message.wParam);
    EXPECT_EQ(message.lParam, static_cast<intptr_t>(image.size()));
  }
  // wParam is a percentage, one step in four being 25, while lParam stays the size of the whole
  // image in bytes.
  EXPECT_EQ(done, (std::vector<intptr_t>{25, 50, 75, 100}));
  EXPECT_EQ(sink_->Messages().back().message, WM_WD_FIRMWARE_UPLOAD_DONE);
  EXPECT_EQ(sink_->Last(WM_WD_FIRMWARE_UPLOAD_DONE).lParam, Self());
  ASSERT_EQ(station_.Script().Uploads().size(), 1u);
  EXPECT_EQ(station_.Script().Uploads()[0].status, 0);
  std::vector<SimSetRequest> sets = station_.Script().Sets();
  ASSERT_FALSE(sets.empty());
  // The last set request consists of acRB alone, so no setting travels with it.
  EXPECT_EQ(sets.back().codes, std::vector<uint32_t>{C("acRB")});
  EXPECT_TRUE(station_.WaitForRestarts(1));
}

TEST_F(SessionAsyncTest, FirmwareLargerThanAnyOtherBodyReachesTheStation) {
  // 48u << 20 is 50,331,648 bytes, three times that limit.
  OpenAndRead();
  // Past the 16 MiB that any other body or value may take.
  std::vector<uint8_t> image = SimProfile_FirmwareImage(kSimProductSRP, 0, 48u << 20);
  ASSERT_EQ(session_->UploadFirmwareDataAsync(Window(), image.data(), image.size()), 0);
  // Waits for either outcome, so a failed upload ends the wait and the next check can print its
  // error instead of the wait running on for a message that will not come.
  ASSERT_TRUE(AdvanceUntil([&] {
    return sink_->Count(WM_WD_FIRMWARE_UPLOAD_DONE) + sink_->Count(WM_WD_FIRMWARE_UPLOAD_FAILED) == 1;
  }));
  EXPECT_EQ(sink_->Count(WM_WD_FIRMWARE_UPLOAD_FAILED), 0u) << sink_->Last(WM_WD_FIRMWARE_UPLOAD_FAILED).wParam;
  ASSERT_EQ(station_.Script().Uploads().size(), 1u);
  EXPECT_EQ(station_.Script().Uploads()[0].size, image.size());
  EXPECT_EQ(station_.Script().Uploads()[0].status, 0);
  EXPECT_EQ(sink_->Last(WM_WD_FIRMWARE_UPLOAD_PROGRESS).lParam, static_cast<intptr_t>(image.size()));
  EXPECT_TRUE(station_.WaitForRestarts(1));
}

// Shows where each error appears. A null pointer or a size of 0 is refused by the start call
// itself, whereas an image for another product is accepted at the start and fails later by
// message, before anything is uploaded or a restart is noted.
TEST_F(SessionAsyncTest, FirmwareArgumentsAndForeignImage) {
  OpenAndRead();
  uint8_t byte = 0;
  EXPECT_EQ(session_->UploadFirmwareDataAsync(Window(), nullptr, 10), kBadArgumentErr);
  EXPECT_EQ(session_->UploadFirmwareDataAsync(Window(), &byte, 0), kBadArgumentErr);
  std::vector<uint8_t> foreign = SimProfile_FirmwareImage(104);
  ASSERT_EQ(session_->UploadFirmwareDataAsync(Window(), foreign.data(), foreign.size()), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_FIRMWARE_UPLOAD_FAILED));
  EXPECT_EQ(sink_->Last(WM_WD_FIRMWARE_UPLOAD_FAILED).wParam, kForeignValueErr);
  EXPECT_FALSE(session_->IsRestarting());
  EXPECT_TRUE(station_.Script().Uploads().empty());
}

TEST_F(SessionAsyncTest, RefreshStopsAtTheFirstFailingCodeAndNamesIt) {
  OpenAndRead();
  // The station has syNm and raCh, but no syDN.
  KVTypeRef codes = nullptr;
  ASSERT_EQ(KVCreateFormatted(nullptr, &codes, "[%C%C%C]", C("syNm"), C("syDN"), C("raCh")), 0);
  ASSERT_EQ(session_->RefreshSettingsAsync(codes, Window()), 0);
  // Released right after the start, while the refresh may still be running, so the session must
  // not depend on the caller's reference.
  KVRelease(codes);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_SETTING_REFRESH_FAILED));
  SessionMessage failed = sink_->Last(WM_WD_SETTING_REFRESH_FAILED);
  EXPECT_EQ(failed.setting, "syDN");
  EXPECT_NE(failed.result, 0);
  EXPECT_EQ(failed.lParam, Self());
  // One request for syNm and one for syDN; raCh, which the station does have, is not asked for
  // once syDN has failed.
  EXPECT_EQ(Requests(kWCPCommandGetProperties), 2u);
  // The value of syNm did arrive, but a list that fails part way is not also reported as
  // refreshed.
  EXPECT_EQ(sink_->Count(WM_WD_SETTING_REFRESHED), 0u);

  ASSERT_EQ(KVCreateFormatted(nullptr, &codes, "[%C%C]", C("syNm"), C("raCh")), 0);
  ASSERT_EQ(session_->RefreshSettingsAsync(codes, Window()), 0);
  KVRelease(codes);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_SETTING_REFRESHED));
  // On success the message names the last code of the list.
  EXPECT_EQ(sink_->Last(WM_WD_SETTING_REFRESHED).setting, "raCh");
  EXPECT_EQ(sink_->Last(WM_WD_SETTING_REFRESHED).result, 0);
}

TEST_F(SessionAsyncTest, CancelDiskOperationCallsTheFunctionOfItsCode) {
  OpenAndRead();
  station_.Script().SetFunction("diskd.cancelArchiveDisk", SimFunctionKnobs{});
  ASSERT_EQ(session_->CancelDiskOperationAsync(Window(), C("ArcI")), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_DISK_CANCEL_DONE));
  EXPECT_EQ(sink_->Last(WM_WD_DISK_CANCEL_DONE).lParam, static_cast<LPARAM>(C("ArcI")));
  std::vector<SimFunctionCall> calls = station_.Script().Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].function, "diskd.cancelArchiveDisk");

  // A code without a cancel function is still accepted at the start and fails by message. The
  // number of calls stays at 1, so the station was not asked.
  ASSERT_EQ(session_->CancelDiskOperationAsync(Window(), C("Xxxx")), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_DISK_CANCEL_FAILED));
  SessionMessage failed = sink_->Last(WM_WD_DISK_CANCEL_FAILED);
  EXPECT_EQ(failed.wParam, kParamErr);
  EXPECT_EQ(failed.lParam, static_cast<LPARAM>(C("Xxxx")));
  EXPECT_EQ(station_.Script().Calls().size(), 1u);
}

// The session has just an address and a password, without a connection made beforehand. The
// command has to open the station itself, and the null handle afterwards shows that it closed it
// again.
TEST_F(SessionAsyncTest, CommandOnAStationNotOpenOpensAndClosesItAndFreesTheGate) {
  StartStation();
  session_ = std::make_unique<BaseStationConfigWin>();
  session_->SetPassword(kSessionPassword);
  SessionTestPeer::SetAddress(*session_, station_.Entry());
  station_.Script().SetElementStatus(C("acRF"), 0);
  ASSERT_EQ(session_->SendCommandAsync(Window(), C("acRF")), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_COMMAND_DONE));
  EXPECT_EQ(sink_->Last(WM_WD_COMMAND_DONE).lParam, static_cast<LPARAM>(C("acRF")));
  EXPECT_EQ(session_->GetHandle(), nullptr);
  // The gate is free again without any time passing.
  ASSERT_EQ(session_->SendCommandAsync(Window(), 0), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_COMMAND_FAILED));
  EXPECT_EQ(sink_->Last(WM_WD_COMMAND_FAILED).wParam, kBadArgumentErr);
}

// Operations whose results carry objects: each message arrives and its
// payload is freed by the sink (the leak checker watches).
TEST_F(SessionAsyncTest, ObjectPayloadsReachTheWindow) {
  OpenAndRead();
  ASSERT_EQ(session_->FetchSettingAsync(Window(), C("syNm")), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_SETTING_REFRESHED));
  EXPECT_EQ(sink_->Last(WM_WD_SETTING_REFRESHED).setting, "syNm");

  ASSERT_EQ(session_->FetchSettingAsync(Window(), C("zzzz")), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_SETTING_REFRESH_FAILED));
  EXPECT_EQ(sink_->Last(WM_WD_SETTING_REFRESH_FAILED).setting, "zzzz");

  KVTypeRef status = nullptr;
  ASSERT_EQ(KVCreateFormatted(nullptr, &status, "{state=%ipin=%s}", 2, "12345670"), 0);
  EXPECT_EQ(station_.SetProperty(C("wsci"), status), 0);
  KVRelease(status);
  ASSERT_EQ(session_->GetWPSStatusAsync(Window()), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_WPS_STATUS_READY));
  EXPECT_EQ(sink_->Last(WM_WD_WPS_STATUS_READY).count, 2);
}

// Messages a window never got are freed when it goes.
TEST_F(SessionAsyncTest, UndeliveredPayloadsAreFreedWithTheWindow) {
  OpenAndRead();
  KVTypeRef codes = nullptr;
  ASSERT_EQ(KVCreateFormatted(nullptr, &codes, "[%C]", C("syNm")), 0);
  ASSERT_EQ(session_->RefreshSettingsAsync(codes, Window()), 0);
  KVRelease(codes);
  // The message has to stay queued and undispatched; WaitFor would hand it to the sink, and there
  // would be nothing left to free with the window.
  ASSERT_TRUE(WaitQueued(WM_WD_SETTING_REFRESHED));
  // Adds a second kind of payload to the queue: the failure of a read with a wrong password
  // carries the data for its retry.
  session_->SetPassword("wrong");
  session_->Close();
  ASSERT_EQ(session_->ReadConfigurationAsync(Window(), nullptr, nullptr), 0);
  ASSERT_TRUE(WaitQueued(WM_WD_CONFIG_READ_FAILED));
  // Destroys the sink with both messages still queued. Their payloads have to be freed on this
  // path, or the leak checker reports them.
  sink_.reset();
}

// After WPS stops, the station's full-access entry and its newest client
// are merged into the edited access list.
struct AccessMergeCase {
  const char *name;
  const char *editedClient;  // MAC of the edited list's second entry
  // Passed on to RunWPSAsync; when set, the merge is left out.
  bool skip;
  std::vector<std::string> descriptions;
};

class AccessMergeTest : public SessionAsyncTest, public ::testing::WithParamInterface<AccessMergeCase> {
 protected:
  // Builds a list of two entries, the full-access one under the all-zero address followed by one
  // client. The caller owns the result and releases it. EXPECT is used because ASSERT does not
  // compile in a function that returns a value.
  static KVTypeRef List(const char *firstDescription, const char *clientAddress, const char *clientDescription) {
    KVTypeRef list = nullptr;
    EXPECT_EQ(KVCreateFormatted(nullptr, &list,
                                "{entries=[{macAddress=00:00:00:00:00:00;description=%s}"
                                "{macAddress=%sdescription=%s}]}",
                                firstDescription, clientAddress, clientDescription),
              0);
    return list;
  }
};

// Sets up two versions of tACL, the station's own and an edited one that exists just in the
// session. WPS is then stopped, and the test reads back what the session's list has become, in
// order, since the place of an entry matters as well as its presence.
TEST_P(AccessMergeTest, KeepsTheEditsAroundTheStationsEntries) {
  const AccessMergeCase &c = GetParam();
  // A station with WPS keeps its radios (and so acEn) in WiFi.
  ApplyProfile();
  ASSERT_TRUE(SimProfile_AddDualBand(&station_));
  std::vector<uint8_t> features;
  for (uint32_t code : {C("RsIN"), C("afup"), C("SySt"), C("wiPL"), C("WSC-"), C("tACL")}) {
    for (int shift = 24; shift >= 0; shift -= 8) features.push_back(static_cast<uint8_t>(code >> shift));
  }
  KVTypeRef value = KVDataCreate(nullptr, features.data(), static_cast<int32_t>(features.size()));
  ASSERT_EQ(station_.SetProperty(C("feat"), value), 0);
  KVRelease(value);
  value = List("FullAccess", "11:22:33:44:55:66", "Phone");
  ASSERT_EQ(station_.SetProperty(C("tACL"), value), 0);
  KVRelease(value);
  // The station has to know this function for the stop to succeed.
  station_.Script().SetFunction("wsc.stop", SimFunctionKnobs{});
  ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
  Connect();
  ASSERT_EQ(session_->ReadConfigurationAsync(Window(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE));

  value = List("Changed", c.editedClient, "Edited");
  ASSERT_EQ(session_->SetValue(C("tACL"), value), 0);
  KVRelease(value);
  ASSERT_EQ(session_->RunWPSAsync(Window(), nullptr, false, c.skip), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_WPS_STOP_DONE));

  std::vector<std::string> descriptions;
  KVTypeRef entries = KVDictionaryGetValue(session_->GetValue(C("tACL")), KVSTR("entries"));
  for (int32_t i = 0; i < KVArrayGetCount(entries); ++i) {
    KVTypeRef text = KVDictionaryGetValue(KVArrayGetValueAtIndex(entries, i), KVSTR("description"));
    const char *utf8 = text != nullptr ? KVStringGetCStringPtr(text, kKVStringEncodingUTF8) : nullptr;
    // A missing or unreadable description becomes "?", so it shows up as a mismatch in the
    // comparison below instead of a null pointer reaching the string.
    descriptions.push_back(utf8 != nullptr ? utf8 : "?");
  }
  EXPECT_EQ(descriptions, c.descriptions);
}

// The station holds FullAccess and Phone, the edited list Changed and Edited. With a different
// client address, FullAccess replaces Changed, Edited stays and Phone is appended. With the same
// address, Phone takes the place of Edited, leaving two entries. With skip, the edited list
// remains as it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccessMergeTest,
    ::testing::Values(
        AccessMergeCase{"NewClientIsAppended", "AA:BB:CC:DD:EE:FF", false, {"FullAccess", "Edited", "Phone"}},
        AccessMergeCase{"KnownClientIsReplaced", "11:22:33:44:55:66", false, {"FullAccess", "Phone"}},
        AccessMergeCase{"SkippedLeavesTheEdits", "AA:BB:CC:DD:EE:FF", true, {"Changed", "Edited"}}),
    [](const ::testing::TestParamInfo<AccessMergeCase> &info) { return std::string(info.param.name); });

// Both calls start without an error and report the bad argument by message. The empty call list at
// the end shows that neither got as far as calling a function on the station.
TEST_F(SessionAsyncTest, WPSRequestsAreCheckedBeforeTheStationIsAsked) {
  OpenAndRead();
  ASSERT_EQ(session_->RunWPSAsync(Window(), nullptr, true, false), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_WPS_START_FAILED));
  EXPECT_EQ(sink_->Last(WM_WD_WPS_START_FAILED).wParam, kBadArgumentErr);
  KVTypeRef request = nullptr;
  ASSERT_EQ(KVCreateFormatted(nullptr, &request, "{pin=%s}", ""), 0);
  ASSERT_EQ(session_->AuthorizeWPSClientAsync(Window(), request), 0);
  KVRelease(request);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_WPS_AUTHORIZE_FAILED));
  EXPECT_EQ(sink_->Last(WM_WD_WPS_AUTHORIZE_FAILED).wParam, kBadArgumentErr);
  EXPECT_TRUE(station_.Script().Calls().empty());
}

}  // namespace
