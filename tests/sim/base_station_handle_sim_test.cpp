// The base-station handle against the simulated station over loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "station/handle/base_station_handle.h"
#include "station/model/key_paths.h"
#include "station/validation/problem_lists.h"
#include "station/common/station_constants.h"
#include "station/common/station_errors.h"
#include "station/wcp/wcp_codes.h"
#include "station/wcp/wcp_firmware.h"
#include "station/wcp/wcp_message.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/sim/station/sim_station.h"

namespace {

using four_char_codes::C;
// Given both to the simulated station and to the handle, so a login works unless a test changes
// one side, as the factory reset does.
constexpr char kPassword[] = "secret";

// Holds one station and one handle per test, made anew by googletest for each. Tests that need the
// station and the advertised product id to differ, or a fault or login set before the start, don't
// call Open and write its steps out themselves.
class HandleSimTest : public ::testing::Test {
 protected:
  // Brings up a station of the given product and tells the model the same product id. It must stay
  // void, because the ASSERT macros leave a function with a bare return. It reads no settings, so
  // a test that needs them calls BaseStationHandle_ReadSettings afterwards.
  void Open(uint32_t product) {
    ASSERT_TRUE(SimProfile_Apply(&station_, product, kPassword));
    // Port 0 lets the system pick a free port, so tests can run side by side. The address for the
    // handle is therefore taken from Entry() after the start, not before.
    ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
    ASSERT_EQ(BaseStationHandle_OpenWithAddress(&handle_, station_.Entry().c_str(), kPassword), 0);
    // What discovery knows of the station before it is read.
    ASSERT_EQ(Model()->SetIntProperty(C("syWD"), static_cast<int32_t>(product), kModeDevice), 0);
  }
  // Also runs when a test failed before its open or kept its handle in a local. handle_ is still
  // null then, which BaseStationHandle_Close accepts.
  void TearDown() override { BaseStationHandle_Close(handle_); }

  BaseStation *Model() { return BaseStationHandle_GetBaseStation(handle_); }
  // Reads the device value, what the station last reported, so an unsaved edit made under
  // kModeCurrent doesn't show here. It uses EXPECT because ASSERT can't be used in a function that
  // returns a value; on a failure the test goes on with the text as it stands.
  std::string Text(uint32_t code) {
    std::string text;
    EXPECT_EQ(Model()->GetStringProperty(code, &text, kModeDevice), 0);
    return text;
  }
  // The codes of the last set request the station received.
  std::vector<uint32_t> LastSet() {
    // With no set request yet the result is an empty list, so a comparison fails cleanly instead
    // of calling back() on an empty vector.
    std::vector<SimSetRequest> sets = station_.Script().Sets();
    return sets.empty() ? std::vector<uint32_t>() : sets.back().codes;
  }

  // TearDown closes the handle while this member is still alive, so the station outlasts the
  // session that talks to it.
  SimStation station_;
  BaseStationHandle *handle_ = nullptr;
};

// No station is started here, so the successful open shows that opening needs no answer from one.
// The connection is made by later calls such as the read.
TEST(HandleOpenTest, FactoryPasswordWithoutPassword) {
  BaseStationHandle *handle = nullptr;
  ASSERT_EQ(BaseStationHandle_OpenWithAddress(&handle, "127.0.0.1", nullptr), 0);
  EXPECT_EQ(BaseStationHandle_GetBaseStation(handle)->sessionPassword, StationConstants_Get()->factoryPassword);
  EXPECT_EQ(handle->ownership, 5u);
  BaseStationHandle_Close(handle);
  EXPECT_EQ(BaseStationHandle_OpenWithAddress(nullptr, "x", nullptr), kBadArgumentErr);
  EXPECT_EQ(BaseStationHandle_OpenWithAddress(&handle, nullptr, nullptr), kBadArgumentErr);
  EXPECT_EQ(BaseStationHandle_ReadSettings(nullptr, false), kBadArgumentErr);
  BaseStationHandle_Close(nullptr);
}

// The second argument of ReadSettings set to true allows the secure login alone; false also
// permits the older exchange. This test is the plain case the others build on: login, identity
// codes, then the supported list.
TEST_F(HandleSimTest, ReadsSRPStation) {
  Open(kSimProductSRP);
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, true), 0);
  EXPECT_EQ(Text(C("syNm")), "Attic");
  EXPECT_TRUE(Model()->HasCapability(C("RsIN")));
  // The read leaves no open session behind, so a following call logs in again.
  // LoginFollowsTheProductIdKnownAtEachOpen depends on this.
  EXPECT_FALSE(handle_->session->connected);
  // The supported list went out in one command-20 request.
  size_t bulk = 0;
  // Requests for a single code are passed over, since the identity codes are asked for one by one
  // before the list. A supported list split over two requests would give 2 here.
  for (const SimRequest &request : station_.Requests()) {
    if (request.command == kWCPCommandGetProperties && request.codes.size() > 1) ++bulk;
  }
  EXPECT_EQ(bulk, 1u);
  // The flat radio codes became radio 0 of WiFi.
  std::string name;
  EXPECT_EQ(Model()->GetStringAtPath("WiFi.radios.[0].raNm", &name, kModeCurrent), 0);
  EXPECT_EQ(name, "Orchard");
}

// Counts over what the station has recorded since it started or since the last ClearRequests. The
// list is held in a local so that begin and end belong to the same vector.
size_t LessSecureRequests(const SimStation &station) {
  std::vector<SimRequest> requests = station.Requests();
  return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), SimRequest_IsLessSecure));
}

size_t CommandCount(const SimStation &station, uint32_t command) {
  std::vector<SimRequest> requests = station.Requests();
  auto sent = [&](const SimRequest &request) { return request.command == command; };
  return static_cast<size_t>(std::count_if(requests.begin(), requests.end(), sent));
}

// The product id of an advertisement proves nothing: without consent an
// older product is asked for the secure login only and refused.
TEST_F(HandleSimTest, SecureOnlyReadOfAnExchangeProductSendsNothingLessSecure) {
  Open(kSimProductExchange);
  // The refusal alone wouldn't prove much: the count after it shows that the error came before any
  // less secure request went out, not after a failed try.
  EXPECT_EQ(BaseStationHandle_ReadSettings(handle_, true), kSecureLoginUnavailableErr);
  EXPECT_EQ(LessSecureRequests(station_), 0u);
  // With consent the older product, as discovery knows it, goes straight to
  // the older exchange.
  ASSERT_EQ(Model()->SetIntProperty(C("syWD"), static_cast<int32_t>(kSimProductExchange), kModeDevice), 0);
  station_.ClearRequests();
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, false), 0);
  EXPECT_EQ(Text(C("syNm")), "Attic");
  EXPECT_EQ(Text(C("raNm")), "Orchard");
  // No secure login is tried first, and the single exchange shows that the whole read runs over
  // one login.
  EXPECT_EQ(CommandCount(station_, kSimCommandSRP), 0u);
  EXPECT_EQ(CommandCount(station_, kSimCommandExchange), 1u);
}

// A station advertised as an older product that offers the secure login
// gets it when only that is allowed.
TEST_F(HandleSimTest, SecureOnlyReadOfAnAdvertisedOlderProductLogsInSecurely) {
  // Open would give the station and the model the same product id. Here they must differ, so the
  // steps are written out: the station is the newer product and the model is told the older one.
  ASSERT_TRUE(SimProfile_Apply(&station_, kSimProductSRP, kPassword));
  ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
  ASSERT_EQ(BaseStationHandle_OpenWithAddress(&handle_, station_.Entry().c_str(), kPassword), 0);
  ASSERT_EQ(Model()->SetIntProperty(C("syWD"), static_cast<int32_t>(kSimProductExchange), kModeDevice), 0);
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, true), 0);
  EXPECT_EQ(LessSecureRequests(station_), 0u);
}

// The login follows the product id known at each open: a station first
// advertised as an older product and then read as a newer one is not led to
// the older exchange again.
TEST_F(HandleSimTest, LoginFollowsTheProductIdKnownAtEachOpen) {
  ASSERT_TRUE(SimProfile_Apply(&station_, kSimProductSRP, kPassword));
  // The station accepts each kind of login, so which one is used depends on the handle alone. With
  // a station that offers just one, a wrong choice would show as an error instead of in the
  // request counts.
  station_.SetLogins(kSimLoginAll);
  ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
  ASSERT_EQ(BaseStationHandle_OpenWithAddress(&handle_, station_.Entry().c_str(), kPassword), 0);
  ASSERT_EQ(Model()->SetIntProperty(C("syWD"), static_cast<int32_t>(kSimProductExchange), kModeDevice), 0);
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, false), 0);
  EXPECT_EQ(CommandCount(station_, kSimCommandExchange), 1u);
  int32_t product = 0;
  // The read has replaced the advertised id with the one the station reports. The loop below rests
  // on this: if the older id were still held, the older exchange would be the expected choice.
  ASSERT_EQ(Model()->GetIntProperty(C("syWD"), &product, kModeDevice), 0);
  ASSERT_EQ(product, static_cast<int32_t>(kSimProductSRP));
  // Two ways of opening a session are tried, a read and a single command, because both must look
  // at the product id again. The requests are cleared on each pass so the counts cover that open
  // alone.
  for (int open = 0; open < 2; ++open) {
    SCOPED_TRACE(open);
    station_.ClearRequests();
    if (open == 0) {
      ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, false), 0);
    } else {
      ASSERT_EQ(BaseStationHandle_SendCommand(handle_, C("lebl")), 0);
    }
    EXPECT_GT(CommandCount(station_, kSimCommandSRP), 0u);
    EXPECT_EQ(LessSecureRequests(station_), 0u);
  }
}

// The model is given no product id here, so the refusal has to come from what the station offers.
// It supports the older exchange alone, and the caller allows the secure login alone.
TEST_F(HandleSimTest, SecureOnlyRefusesExchangeOnlyStationOfNewerProduct) {
  ASSERT_TRUE(SimProfile_Apply(&station_, kSimProductSRP, kPassword));
  station_.SetLogins(kSimLoginExchange);
  ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
  ASSERT_EQ(BaseStationHandle_OpenWithAddress(&handle_, station_.Entry().c_str(), kPassword), 0);
  EXPECT_EQ(BaseStationHandle_ReadSettings(handle_, true), kSecureLoginUnavailableErr);
}

TEST_F(HandleSimTest, FeatRefusedWithWrongPasswordEndsTheRead) {
  ASSERT_TRUE(SimProfile_Apply(&station_, kSimProductSRP, kPassword));
  // The status sits in the header of the reply, so the request fails as a whole.
  // IdentityCodesAnsweredWithAStatus covers the other form, where the reply succeeds and one
  // element carries the status.
  station_.SetFault({SimFaultKind::kHeaderStatus, kWrongPasswordErr, kWCPCommandGetProperties, 1});
  ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
  ASSERT_EQ(BaseStationHandle_OpenWithAddress(&handle_, station_.Entry().c_str(), kPassword), 0);
  EXPECT_EQ(BaseStationHandle_ReadSettings(handle_, true), kWrongPasswordErr);
  // syFl is asked for after feat, so its absence from all requests shows that the read stopped at
  // the refusal and didn't just report it at the end.
  for (const SimRequest &request : station_.Requests()) {
    for (uint32_t code : request.codes) EXPECT_NE(code, C("syFl"));
  }
}

// Identity codes the station answers with an error element: only feat's
// kWrongPasswordErr and any status of syFl end the read.
TEST(HandleReadStatusTest, IdentityCodesAnsweredWithAStatus) {
  const struct {
    uint32_t code;
    int32_t status;
    int32_t result;
  } cases[] = {
      {C("feat"), kWrongPasswordErr, kWrongPasswordErr},
      {C("feat"), kRefusedErr, 0},
      {C("fe01"), kRefusedErr, 0},
      {C("hw01"), kRefusedErr, 0},
      {C("syFl"), kRefusedErr, kRefusedErr},
  };
  for (const auto &c : cases) {
    char text[kWCPCodeTextSize];
    SCOPED_TRACE(std::string(WCP_CodeToString(c.code, text)) + " " + std::to_string(c.status));
    // Each case gets its own station and handle, since a scripted read status or a model filled by
    // the case before would blur the result.
    SimStation station;
    ASSERT_TRUE(SimProfile_Apply(&station, kSimProductSRP, kPassword));
    station.Script().SetReadStatus(c.code, c.status);
    ASSERT_EQ(station.Start("127.0.0.1", 0), 0);
    BaseStationHandle *handle = nullptr;
    ASSERT_EQ(BaseStationHandle_OpenWithAddress(&handle, station.Entry().c_str(), kPassword), 0);
    EXPECT_EQ(BaseStationHandle_ReadSettings(handle, true), c.result);
    // The bulk read of the supported list follows only when the identity
    // codes allowed it.
    bool readName = false;
    // syNm belongs to the supported list and not to the identity codes, so finding it in a request
    // means the bulk read was sent.
    for (const SimRequest &request : station.Requests()) {
      readName = readName || std::find(request.codes.begin(), request.codes.end(), C("syNm")) != request.codes.end();
    }
    EXPECT_EQ(readName, c.result == 0);
    BaseStationHandle_Close(handle);
  }
}

TEST_F(HandleSimTest, FetchStatusReadsTheStationsProblems) {
  Open(kSimProductSRP);
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, false), 0);
  // The problems are set after the read, so the first fetch finds something new and reports a
  // change. The second gets the same status again and must report none.
  ASSERT_TRUE(SimProfile_SetProblems(&station_, {C("waNL"), C("soft")}));
  bool changed = false;
  ASSERT_EQ(BaseStationHandle_FetchStatus(handle_, &changed), 0);
  EXPECT_TRUE(changed);
  KVTypeRef problems = nullptr;
  ASSERT_EQ(Model()->GetPropertyAtPath("sySt.problems", &problems, kModeDevice), 0);
  // Any result from 0 up counts as found, so the test doesn't depend on the order in which the
  // station lists its problems.
  EXPECT_GE(Settings_FindProblem(problems, C("waNL")), 0);
  EXPECT_GE(Settings_FindProblem(problems, C("soft")), 0);
  ASSERT_EQ(BaseStationHandle_FetchStatus(handle_, &changed), 0);
  EXPECT_FALSE(changed);
  // A status the station refuses to give leaves the one held.
  station_.Script().SetReadStatus(C("sySt"), kRefusedErr);
  EXPECT_EQ(BaseStationHandle_FetchStatus(handle_, &changed), kRefusedErr);
  // The list is looked up again instead of using the earlier pointer, which a fetch may have made
  // stale. Both problems must still be there after the refused read.
  ASSERT_EQ(Model()->GetPropertyAtPath("sySt.problems", &problems, kModeDevice), 0);
  EXPECT_EQ(KVArrayGetCount(problems), 2);
}

TEST_F(HandleSimTest, WritesOnlyTheEditThenRestarts) {
  // Both products go through the same steps with a local station and handle, and the fixture's own
  // stay unused. The read passes false because the older product has no secure login.
  for (uint32_t product : {kSimProductSRP, kSimProductExchange}) {
    SCOPED_TRACE(product);
    SimStation station;
    ASSERT_TRUE(SimProfile_Apply(&station, product, kPassword));
    ASSERT_EQ(station.Start("127.0.0.1", 0), 0);
    BaseStationHandle *handle = nullptr;
    ASSERT_EQ(BaseStationHandle_OpenWithAddress(&handle, station.Entry().c_str(), kPassword), 0);
    BaseStation *model = BaseStationHandle_GetBaseStation(handle);
    ASSERT_EQ(model->SetIntProperty(C("syWD"), static_cast<int32_t>(product), kModeDevice), 0);
    ASSERT_EQ(BaseStationHandle_ReadSettings(handle, false), 0);
    ASSERT_EQ(model->SetStringProperty(C("syNm"), "Den", kModeCurrent), 0);
    ASSERT_EQ(model->SetStringAtPath("WiFi.radios.[0].raNm", "Meadow", kModeCurrent), 0);
    // An edit of a read-only code stays home.
    ASSERT_TRUE(model->IsSupportedCode(C("syVs")));
    ASSERT_EQ(model->SetStringProperty(C("syVs"), "9.9.9", kModeCurrent), 0);
    // Starts at -1 so that the 0 checked below must have been written by the call.
    int32_t refused = -1;
    ASSERT_EQ(BaseStationHandle_WriteSettings(handle, &refused), 0);
    EXPECT_EQ(refused, 0);
    std::vector<SimSetRequest> sets = station.Script().Sets();
    ASSERT_EQ(sets.size(), 1u);
    // The radio name was edited through its WiFi path but goes out as the flat code raNm, because
    // this station reports its radio in flat codes. ReadsDualBandStation shows the other case.
    // syVs is left out, so sending it would fail the comparison.
    std::vector<uint32_t> expected = {C("syNm"), C("raNm")};
    // The preparation's own edits go out with the user's.
    for (uint32_t code : {C("lcVs"), C("ctim"), C("WAU "), C("time")}) {
      KVTypeRef edit = nullptr;
      // An edit of the preparation is expected when the station supports the code and the model
      // holds a changed value for it, so the list adapts to each product.
      if (model->IsSupportedCode(code) && model->GetProperty(code, &edit, kModeChanged) == 0) expected.push_back(code);
    }
    std::vector<uint32_t> codes = sets[0].codes;
    ASSERT_GE(codes.size(), 2u);
    // The last two codes are commands whose order matters, so they are split off and compared as
    // they stand; the settings before them are sorted. For example syNm, raNm, time, acFN, acRI
    // gives the settings raNm, syNm, time and the tail acFN, acRI. The size check above keeps
    // end() - 2 inside the vector.
    std::vector<uint32_t> tail(codes.end() - 2, codes.end());
    codes.resize(codes.size() - 2);
    std::sort(codes.begin(), codes.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(codes, expected);
    // The restart command depends on the product, and it comes after acFN in both cases.
    uint32_t restart = product == kSimProductSRP ? C("acRI") : C("acRB");
    EXPECT_EQ(tail, (std::vector<uint32_t>{C("acFN"), restart}));
    EXPECT_TRUE(station.WaitForRestarts(1));
    BaseStationHandle_Close(handle);
    station.Stop();
  }
}

// Edits the write must carry, each read back from the station: a WPA
// password changed under the same security (raCr read as a setting needs
// raWM edited with it), and an emptied text (an element of size 0 that is no
// command).
TEST_F(HandleSimTest, APasswordAloneAndAnEmptiedTextAreWritten) {
  ASSERT_TRUE(SimProfile_Apply(&station_, kSimProductSRP, kPassword));
  const int32_t wpa2 = 5;  // raWM
  KVOwned kind(KVNumberCreate(nullptr, kKVNumberSInt32Type, &wpa2));
  ASSERT_EQ(station_.SetProperty(C("raWM"), kind.get()), 0);
  const std::string stored = "orchard-pass";
  // The passphrase is stored as raw bytes without a terminating zero, so its length comes from the
  // string. KVOwned releases the value at the end of the test.
  KVOwned passphrase(
      KVDataCreate(nullptr, reinterpret_cast<const uint8_t *>(stored.data()), static_cast<int32_t>(stored.size())));
  ASSERT_EQ(station_.SetProperty(C("raCr"), passphrase.get()), 0);
  // The list is a run of four-character codes with nothing between them: 24 characters make six
  // codes, RsIN, afup, SySt, MSto, DisF and UsDb. A character added or dropped would shift the
  // codes after it.
  const std::string features = "RsINafupSyStMStoDisFUsDb";  // with shared disks
  KVOwned feat(KVDataCreate(nullptr, reinterpret_cast<const uint8_t *>(features.data()),
                            static_cast<int32_t>(features.size())));
  ASSERT_EQ(station_.SetProperty(C("feat"), feat.get()), 0);
  KVOwned diskPassword(KVStringCreateWithCString(nullptr, "sesame", kKVStringEncodingUTF8));
  ASSERT_EQ(station_.SetProperty(C("fssp"), diskPassword.get()), 0);
  ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
  ASSERT_EQ(BaseStationHandle_OpenWithAddress(&handle_, station_.Entry().c_str(), kPassword), 0);
  ASSERT_EQ(Model()->SetIntProperty(C("syWD"), static_cast<int32_t>(kSimProductSRP), kModeDevice), 0);
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, false), 0);
  // The password is edited under bsSK in the WiFi structure and must reach the station as raCr.
  // raWM is left as it was read, so the write has to carry the password without a change of
  // security beside it.
  ASSERT_EQ(Model()->SetStringAtPath("WiFi.radios.[0].bsSK", "meadow-pass", kModeCurrent), 0);
  ASSERT_EQ(Model()->SetStringProperty(C("fssp"), "", kModeCurrent), 0);
  ASSERT_EQ(BaseStationHandle_WriteSettings(handle_), 0);
  const std::vector<uint32_t> sent = LastSet();
  for (uint32_t code : {C("raCr"), C("fssp")}) {
    EXPECT_NE(std::find(sent.begin(), sent.end(), code), sent.end()) << PropertyCodeToString(code);
  }
  // The write ends in a restart. Reading before it is over could meet a station that is going
  // down, so the test waits first.
  ASSERT_TRUE(station_.WaitForRestarts(1));
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, false), 0);
  // These are device values from a new read, so they prove that the station stored the edits and
  // not just that the codes were sent.
  EXPECT_EQ(Text(C("raCr")), "meadow-pass");
  EXPECT_EQ(Text(C("fssp")), "");
}

TEST_F(HandleSimTest, RefusedElementsAreCountedNotFailed) {
  Open(kSimProductSRP);
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, false), 0);
  // The station takes the request but answers this one element with -7. WriteSettings still
  // returns 0 and reports the refusal through the count, while SendCommand and UploadFirmware
  // return such a status as their result.
  station_.Script().SetElementStatus(C("syNm"), -7);
  ASSERT_EQ(Model()->SetStringProperty(C("syNm"), "Den", kModeCurrent), 0);
  int32_t refused = 0;
  EXPECT_EQ(BaseStationHandle_WriteSettings(handle_, &refused), 0);
  EXPECT_EQ(refused, 1);
}

// A status element more than the elements sent: the write the station took
// is no failure, and a refusal among the statuses still counts.
TEST_F(HandleSimTest, AStatusElementMoreThanSentLeavesTheWriteTaken) {
  Open(kSimProductSRP);
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, false), 0);
  // The station answers with one status more than it was sent elements. The extra one is 0, so it
  // adds nothing to the refused count.
  station_.Script().SetExtraSetStatuses({0});
  ASSERT_EQ(Model()->SetStringProperty(C("syNm"), "Den", kModeCurrent), 0);
  int32_t refused = -1;
  EXPECT_EQ(BaseStationHandle_WriteSettings(handle_, &refused), 0);
  EXPECT_EQ(refused, 0);
  ASSERT_TRUE(station_.WaitForRestarts(1));
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, false), 0);
  EXPECT_EQ(Text(C("syNm")), "Den");

  station_.Script().SetElementStatus(C("syNm"), -7);
  // The refused syNm gives one -7 and the extra statuses give another, while the extra 0 isn't
  // counted. That makes 2, so surplus statuses are looked at and not cut off.
  station_.Script().SetExtraSetStatuses({-7, 0});
  ASSERT_EQ(Model()->SetStringProperty(C("syNm"), "Loft", kModeCurrent), 0);
  EXPECT_EQ(BaseStationHandle_WriteSettings(handle_, &refused), 0);
  EXPECT_EQ(refused, 2);
}

TEST_F(HandleSimTest, DictionaryWriteSendsOneProperty) {
  Open(kSimProductSRP);
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, false), 0);
  // The capability switches the write to the form that sends the settings as one dictionary under
  // drTY. The comparison is exact: syNm doesn't appear as an element of its own in that request,
  // nor do the commands that close an ordinary write.
  ASSERT_EQ(Model()->AddCapability(C("drTY")), 0);
  ASSERT_EQ(Model()->SetStringProperty(C("syNm"), "Den", kModeCurrent), 0);
  ASSERT_EQ(BaseStationHandle_WriteSettings(handle_), 0);
  EXPECT_EQ(LastSet(), std::vector<uint32_t>{C("drTY")});
}

TEST_F(HandleSimTest, FetchPropertyReportsChangeAndDropsEdit) {
  Open(kSimProductSRP);
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, false), 0);
  ASSERT_EQ(Model()->SetStringProperty(C("syNm"), "Den", kModeCurrent), 0);
  // Starts at true so the call has to write false. The station still has the name read before, so
  // nothing changed, although the edit Den differs: the comparison is with the device value and
  // not with the edited one.
  bool changed = true;
  ASSERT_EQ(BaseStationHandle_FetchProperty(handle_, C("syNm"), 5000, &changed), 0);
  EXPECT_FALSE(changed);
  // A successful fetch removes the pending edit of that code, so a caller that wants to keep an
  // edit must not fetch the property before writing it.
  KVTypeRef edit = nullptr;
  EXPECT_NE(Model()->GetProperty(C("syNm"), &edit, kModeChanged), 0);
  KVTypeRef name = KVStringCreateWithCString(nullptr, "Loft", kKVStringEncodingUTF8);
  ASSERT_EQ(station_.SetProperty(C("syNm"), name), 0);
  KVRelease(name);
  ASSERT_EQ(BaseStationHandle_RefreshSetting(handle_, C("syNm")), 0);
  EXPECT_EQ(Text(C("syNm")), "Loft");
  // A code the station lacks: its status, the model unchanged.
  EXPECT_EQ(BaseStationHandle_FetchProperty(handle_, C("wsci"), 5000, &changed), kAbsentErr);
  // A radio code refreshes WiFi.
  station_.ClearRequests();
  // The key names a field inside WiFi, and the request asks for WiFi as a whole, not for raNm. The
  // station of this profile has flat radio codes, so the call fails, but the recorded request
  // still shows how the key was mapped.
  EXPECT_NE(BaseStationHandle_RefreshSettingByKey(handle_, "WiFi.radios.[0].raNm"), 0);
  ASSERT_FALSE(station_.Requests().empty());
  EXPECT_EQ(station_.Requests().back().codes, std::vector<uint32_t>{C("WiFi")});
}

// A value that does not decode (cut short on the way) fails the fetch with
// the reader's error, and the value read before stays.
TEST_F(HandleSimTest, AValueThatDoesNotDecodeFailsTheFetchAndKeepsTheValueReadBefore) {
  Open(kSimProductSRP);
  KVOwned rules;
  ASSERT_EQ(KVCreateFormatted(nullptr, rules.out(), "{firewallEnabled=%b}", true), 0);
  ASSERT_EQ(station_.SetProperty(C("fire"), rules.get()), 0);
  // Puts a good value into the model first, so there is something to keep when the next fetch
  // fails. It also shows that the changed argument may be null.
  ASSERT_EQ(BaseStationHandle_FetchProperty(handle_, C("fire"), 5000, nullptr), 0);

  KVDataRef wire = nullptr;
  ASSERT_EQ(KVBinaryWrite(nullptr, rules.get(), &wire), 0);
  // Takes over the reference from KVBinaryWrite. It has to live past the copy below, because bytes
  // points into this data.
  KVOwned owned(wire);
  const uint8_t *bytes = KVDataGetBytePtr(wire);
  // Drops the last byte of a valid encoding, so the value starts correctly and fails at its end.
  station_.SetWireValue(C("fire"), std::vector<uint8_t>(bytes, bytes + KVDataGetLength(wire) - 1));
  EXPECT_EQ(BaseStationHandle_FetchProperty(handle_, C("fire"), 5000, nullptr), kMalformedErr);
  KVTypeRef kept = nullptr;
  ASSERT_EQ(Model()->GetProperty(C("fire"), &kept, kModeDevice), 0);
  EXPECT_TRUE(KVEqual(kept, rules.get()));
}

TEST_F(HandleSimTest, FirmwareChecksComeBeforeAnyByte) {
  Open(kSimProductExchange);
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, false), 0);
  station_.ClearRequests();
  // The image is made for product 104, not for the station's own, and is turned down with a
  // different error from the flagged image that follows.
  std::vector<uint8_t> other = SimProfile_FirmwareImage(104, 0);
  EXPECT_EQ(BaseStationHandle_UploadFirmware(handle_, other.data(), other.size()), kForeignValueErr);
  std::vector<uint8_t> flagged = SimProfile_FirmwareImage(kSimProductExchange, kWCPFirmwareNoUpload);
  EXPECT_EQ(BaseStationHandle_UploadFirmware(handle_, flagged.data(), flagged.size()), kImageRefusedErr);
  // afup makes the upload go by property instead of by command. The flagged image is refused
  // again, so the check comes before the choice between the two ways.
  ASSERT_EQ(Model()->AddCapability(C("afup")), 0);
  EXPECT_EQ(BaseStationHandle_UploadFirmware(handle_, flagged.data(), flagged.size()), kImageRefusedErr);
  // Not even a login was sent since the requests were cleared, so all three refusals were decided
  // from the image and the model alone.
  EXPECT_TRUE(station_.Requests().empty());
}

// This product lacks afup, so the image goes by the firmware command and not as a property. The
// upload then sends the restart itself, unlike the upload by property.
TEST_F(HandleSimTest, FirmwareByCommandThenRestart) {
  Open(kSimProductExchange);
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, false), 0);
  std::vector<uint8_t> image = SimProfile_FirmwareImage(kSimProductExchange, 0);
  ASSERT_EQ(BaseStationHandle_UploadFirmware(handle_, image.data(), image.size()), 0);
  std::vector<SimFirmwareUpload> uploads = station_.Script().Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].size, image.size());
  EXPECT_EQ(LastSet(), std::vector<uint32_t>{C("acRB")});
  EXPECT_TRUE(station_.WaitForRestarts(1));
}

TEST_F(HandleSimTest, FirmwareByPropertyWithRisingProgress) {
  Open(kSimProductSRP);
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, false), 0);
  ASSERT_TRUE(Model()->HasCapability(C("afup")));
  std::vector<uint8_t> image = SimProfile_FirmwareImage(kSimProductSRP, 0);
  ASSERT_EQ(BaseStationHandle_UploadFirmware(handle_, image.data(), image.size()), 0);
  std::vector<SimSetRequest> sets = station_.Script().Sets();
  // The image goes first as fuup and then fust follows in a request of its own. Neither is a
  // restart: on this path the caller watches the progress and sends acRB when it is complete.
  ASSERT_EQ(sets.size(), 2u);
  EXPECT_EQ(sets[0].codes, std::vector<uint32_t>{C("fuup")});
  EXPECT_EQ(sets[1].codes, std::vector<uint32_t>{C("fust")});
  std::vector<SimFirmwareUpload> uploads = station_.Script().Uploads();
  ASSERT_EQ(uploads.size(), 1u);
  EXPECT_EQ(uploads[0].size, image.size());
  EXPECT_EQ(uploads[0].status, 0);

  // The session controller's loop: read until done equals total and is not 0.
  std::vector<uint32_t> seen;
  // The bound of 20 ends the test if the progress never completes. The session is kept open
  // between the readings, so they don't each need a new login.
  for (int read = 0; read < 20; ++read) {
    uint32_t done = 0;
    uint32_t total = 0;
    ASSERT_EQ(BaseStationHandle_GetFirmwareProgress(handle_, &done, &total, kWCPOptionKeepOpen), 0);
    EXPECT_EQ(total, image.size());
    seen.push_back(done);
    if (done == total && done != 0) break;
  }
  // At least three readings are needed to see a start, a step between and an end; a jump from 0
  // straight to the full size would fail.
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen.front(), 0u);
  EXPECT_EQ(seen.back(), image.size());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  // is_sorted lets equal neighbours through, so this check makes the rise strict. Readings of 0,
  // 500, 500, 1000 would pass the first check and fail this one.
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
  // Then the controller restarts the station.
  EXPECT_EQ(BaseStationHandle_SendCommand(handle_, C("acRB")), 0);
  EXPECT_TRUE(station_.WaitForRestarts(1));
}

TEST_F(HandleSimTest, FirmwareImageRefusedByTheStationIsNotInstalled) {
  Open(kSimProductSRP);
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, false), 0);
  station_.Script().SetElementStatus(C("fuup"), kRefusedErr);
  std::vector<uint8_t> image = SimProfile_FirmwareImage(kSimProductSRP, 0);
  EXPECT_EQ(BaseStationHandle_UploadFirmware(handle_, image.data(), image.size()), kRefusedErr);
  // The last set request is still the one with fuup, so fust was not sent after the refusal. The
  // progress query below then finds no value at the station.
  EXPECT_EQ(LastSet(), std::vector<uint32_t>{C("fuup")});
  uint32_t done = 0;
  uint32_t total = 0;
  EXPECT_EQ(BaseStationHandle_GetFirmwareProgress(handle_, &done, &total, 0), kAbsentErr);
}

// The progress is a text of the form done/total held under fugp. It is read from the station at
// each call, so no ReadSettings is needed first.
TEST_F(HandleSimTest, ProgressTextForms) {
  Open(kSimProductSRP);
  // 4294967296 is 2 to the 32nd, one more than a uint32_t can hold. Of the 86 characters in the
  // padded text, 63 are kept: 12/100 and 57 spaces, which still parses. With 60 leading zeros the
  // cut leaves the zeros and "12/", so the total is missing.
  const struct {
    std::string text;
    int32_t result;
  } cases[] = {
      {"12/100", 0},
      {"12", kNoTextErr},
      {"12/4294967296", kNoTextErr},  // out of range
      {"", kNoTextErr},
      {"12/100" + std::string(80, ' '), 0},          // cut after 63 characters
      {std::string(60, '0') + "12/100", kNoTextErr},  // the second number lies past the cut
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    KVTypeRef text = KVStringCreateWithCString(nullptr, c.text.c_str(), kKVStringEncodingUTF8);
    ASSERT_EQ(station_.SetProperty(C("fugp"), text), 0);
    KVRelease(text);
    uint32_t done = 0;
    uint32_t total = 0;
    ASSERT_EQ(BaseStationHandle_GetFirmwareProgress(handle_, &done, &total, 0), c.result);
    if (c.result == 0) {
      EXPECT_EQ(done, 12u);
      EXPECT_EQ(total, 100u);
    }
  }
  uint32_t done = 0;
  EXPECT_EQ(BaseStationHandle_GetFirmwareProgress(handle_, &done, nullptr, 0), kBadArgumentErr);
  EXPECT_EQ(BaseStationHandle_GetFirmwareProgress(nullptr, &done, &done, 0), kBadArgumentErr);
}

TEST_F(HandleSimTest, FactoryResetRestoresTheProfileAndTheFactoryPassword) {
  Open(kSimProductSRP);
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, false), 0);
  KVTypeRef name = KVStringCreateWithCString(nullptr, "Loft", kKVStringEncodingUTF8);
  // Changes the name at the station before the reset. Without this, reading Attic at the end would
  // prove nothing, as the profile starts with that name.
  ASSERT_EQ(station_.SetProperty(C("syNm"), name), 0);
  KVRelease(name);
  ASSERT_EQ(BaseStationHandle_SendCommand(handle_, C("acRF")), 0);
  // The user's password no longer opens the station; the factory one does,
  // and the controller restarts the station with it.
  EXPECT_EQ(BaseStationHandle_ReadSettings(handle_, false), kWrongPasswordErr);
  // The next login uses the password in the model, so changing it here is enough and the handle
  // needn't be opened again.
  Model()->sessionPassword = StationConstants_Get()->factoryPassword;
  ASSERT_EQ(BaseStationHandle_SendCommand(handle_, C("acRB")), 0);
  ASSERT_TRUE(station_.WaitForRestarts(1));
  ASSERT_EQ(Model()->SetIntProperty(C("syWD"), static_cast<int32_t>(kSimProductSRP), kModeDevice), 0);
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, false), 0);
  EXPECT_EQ(Text(C("syNm")), "Attic");
}

// The capabilities are derived before the station's own list arrives; the
// list read must still be the one kept, not a default made up before it.
TEST_F(HandleSimTest, ReadKeepsTheStationsProfilesAndChangesNothing) {
  Open(kSimProductSRP);
  ASSERT_TRUE(SimProfile_AddProfiles(&station_));
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, false), 0);
  EXPECT_EQ(BaseStationHandle_GetCurrentProfileIndex(handle_), 1);
  KVTypeRef profiles = nullptr;
  ASSERT_EQ(Model()->GetProperty(C("Prof"), &profiles, kModeCurrent), 0);
  KVTypeRef list = KVDictionaryGetValue(profiles, KVSTR("profiles"));
  ASSERT_EQ(KVArrayGetCount(list), 2);
  std::vector<std::string> names;
  for (int32_t i = 0; i < 2; ++i) {
    char name[16] = {};
    // Copies the text under the key "name" into the buffer as UTF-8; the last argument gives the
    // buffer size, so the two must stay in step.
    ASSERT_EQ(KVExtractFormatted(KVArrayGetValueAtIndex(list, i), name, "%ks:*utf8", "name", sizeof name), 0);
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
  KVTypeRef changed = nullptr;
  EXPECT_NE(Model()->GetProperty(C("Prof"), &changed, kModeChanged), 0) << "a read left a change to write";
  EXPECT_FALSE(Model()->profilesChanged);
}

TEST_F(HandleSimTest, CommandsAndFetchStatus) {
  Open(kSimProductSRP);
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, false), 0);
  EXPECT_EQ(BaseStationHandle_SendCommand(handle_, 0), kBadArgumentErr);
  // Set by hand to follow what the reset does with it. A refused acRF must leave the mark, since
  // the station kept its settings; an accepted one clears it.
  Model()->profilesChanged = true;
  station_.Script().SetElementStatus(C("acRF"), -7);
  EXPECT_EQ(BaseStationHandle_SendCommand(handle_, C("acRF")), -7);
  EXPECT_TRUE(Model()->profilesChanged);
  station_.Script().SetElementStatus(C("acRF"), 0);
  EXPECT_EQ(BaseStationHandle_SendCommand(handle_, C("acRF")), 0);
  EXPECT_FALSE(Model()->profilesChanged);
}

TEST_F(HandleSimTest, NamedFunctionsAndDictionaries) {
  Open(kSimProductSRP);
  station_.Script().SetFunction("wsc.start", SimFunctionKnobs());
  station_.Script().SetFunction("diskd.eraseDisk", SimFunctionKnobs());
  SimFunctionKnobs refused;
  refused.status = -7;
  station_.Script().SetFunction("dhcp.client.lease.action", refused);
  ASSERT_EQ(BaseStationHandle_StartWPS(handle_, 1, 120), 0);
  EXPECT_EQ(BaseStationHandle_RenewDHCPLease(handle_), -7);

  KVTypeRef empty = KVDictionaryCreateStandard();
  // An empty dictionary is refused before anything is sent, which is why neither of these two
  // calls appears in the counts at the end.
  EXPECT_EQ(BaseStationHandle_EraseDisk(handle_, empty), kBadArgumentErr);
  EXPECT_EQ(BaseStationHandle_SendEnrolleeAuthorization(handle_, empty), kBadArgumentErr);
  KVTypeRef key = KVStringCreateWithCString(nullptr, "disk", kKVStringEncodingUTF8);
  // One reference serves as both key and value: the dictionary just has to be non-empty to be
  // accepted.
  ASSERT_EQ(KVDictionarySetValue(empty, key, key), 0);
  KVRelease(key);
  EXPECT_EQ(BaseStationHandle_EraseDisk(handle_, empty), 0);
  EXPECT_EQ(BaseStationHandle_SendEnrolleeAuthorization(handle_, empty), 0);
  KVRelease(empty);

  std::vector<SimFunctionCall> calls = station_.Script().Calls();
  // The three calls are wsc.start, the refused lease action and diskd.eraseDisk. A refused
  // function is still recorded, and the authorization isn't among them because it travels as a
  // dictionary.
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0].function, "wsc.start");
  KVTypeRef inputs = nullptr;
  // Decodes the arguments as the station received them, so the check covers the encoding too. The
  // decoded value belongs to the test and is released below.
  ASSERT_EQ(KVBinaryRead(nullptr, calls[0].inputs.data(), calls[0].inputs.size(), &inputs), 0);
  KVTypeRef modeKey = KVStringCreateWithCString(nullptr, "mode", kKVStringEncodingUTF8);
  int32_t mode = 0;
  EXPECT_TRUE(KVNumberGetValue(KVDictionaryGetValue(inputs, modeKey), kKVNumberSInt32Type, &mode));
  EXPECT_EQ(mode, 3);
  KVRelease(modeKey);
  KVRelease(inputs);
  EXPECT_EQ(calls[2].function, "diskd.eraseDisk");
  EXPECT_EQ(station_.Script().Dictionaries().size(), 1u);
}

TEST_F(HandleSimTest, ReadsDualBandStation) {
  Open(kSimProductSRP);
  ASSERT_TRUE(SimProfile_AddDualBand(&station_));
  ASSERT_EQ(BaseStationHandle_ReadSettings(handle_, true), 0);
  EXPECT_EQ(Model()->GetRadioCount(), 2);
  std::string name;
  EXPECT_EQ(Model()->GetStringAtPath("WiFi.radios.[1].raNm", &name, kModeCurrent), 0);
  EXPECT_EQ(name, "Orchard-5");
  // This station reports its radios in the WiFi structure, so an edit of one radio sends WiFi
  // whole and no flat raNm. The minimum of three codes is WiFi and the two closing commands.
  ASSERT_EQ(Model()->SetStringAtPath("WiFi.radios.[1].raNm", "Meadow", kModeCurrent), 0);
  ASSERT_EQ(BaseStationHandle_WriteSettings(handle_), 0);
  std::vector<uint32_t> codes = LastSet();
  ASSERT_GE(codes.size(), 3u);
  EXPECT_NE(std::find(codes.begin(), codes.end(), C("WiFi")), codes.end());
  EXPECT_EQ(std::find(codes.begin(), codes.end(), C("raNm")), codes.end());
}

}  // namespace
