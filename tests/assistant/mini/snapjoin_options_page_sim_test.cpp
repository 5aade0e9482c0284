// The client options assistant (ecMA) on a session read from the simulated
// station: the password box that follows enrolment, the ignored devices
// from sjcf, and their removal, which the station must confirm before the
// list changes.
#include "assistant/mini/snapjoin_options_page.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_format_builder.h"
#include "tests/assistant/mini/option_pages_sim_fixture.h"
#include "tests/support/msg_recorder.h"

namespace {

using four_char_codes::C;

// Runs the client options page against the simulated station, with two ignored devices and
// enrolment switched on. SetUp writes the devices to the station first and then has the session
// read them back, so the page shows what came over the wire. The tests work inside RunWith's
// callback while the sheet is open, then look at the session's values or at the calls the station
// recorded. RunWith gives true after Finish and false after Cancel.
class SnapJoinOptionsSimTest : public OptionPagesSimTest {
 protected:
  void SetUp() override {
    OptionPagesSimTest::SetUp();
    // This changes the station only. The session learns of it through the refresh below, so the
    // order matters.
    SetIgnored({{"printer", "Printer"}, {"phone", "Phone"}});
    AddCapability("SJCR");
    KVOwned codes;
    // Builds an array holding the one code, so the refresh asks for sjcf and nothing else.
    ASSERT_EQ(KVCreateFormatted(nullptr, codes.out(), "[%C]", C("sjcf")), 0);
    ASSERT_EQ(session_->RefreshSettingsAsync(codes.get(), sink_->hwnd()), 0);
    // The refresh is asynchronous. Without this wait a sheet could open on a session that still
    // lacks the devices.
    ASSERT_TRUE(sink_->WaitFor(WM_WD_SETTING_REFRESHED));
    // The state the tests toggle from: enrolment on, password box off.
    ASSERT_EQ(session_->SetBool(C("bsEC"), true), 0);
    ASSERT_EQ(session_->SetBool(C("bsEP"), false), 0);
  }
  // The station's sjcf with its ignored devices as {key: {name}}.
  void SetIgnored(const std::vector<std::pair<const char *, const char *>> &devices) {
    // Replaces the whole sjcf value, so a later call with fewer devices also serves to take
    // devices away.
    KVOwned ignored(KVDictionaryCreateStandard());
    for (const auto &[key, name] : devices) {
      KVOwned device;
      ASSERT_EQ(KVCreateFormatted(nullptr, device.out(), "{name=%s}", name), 0);
      KVOwned keyString(KVStringCreateWithCString(nullptr, key, kKVStringEncodingUTF8));
      ASSERT_EQ(KVDictionarySetValue(ignored.get(), keyString.get(), device.get()), 0);
    }
    KVOwned config;
    ASSERT_EQ(KVCreateFormatted(nullptr, config.out(), "{ignoredDevices=%O}", ignored.get()), 0);
    ASSERT_EQ(station_.SetProperty(C("sjcf"), config.get()), 0);
  }
  static CListCtrl *List(MiniAssistant &sheet) {
    return dynamic_cast<CListCtrl *>(sheet.GetActivePage()->GetDlgItem(IDC_IGNORED_DEVICES));
  }
  // A missing list gives no rows instead of a crash, so an empty result alone does not prove that
  // the list is empty.
  static std::vector<std::string> Rows(MiniAssistant &sheet) {
    std::vector<std::string> rows;
    CListCtrl *list = List(sheet);
    for (int i = 0; list && i < list->GetItemCount(); ++i) rows.push_back(list->GetItemText(i, 0).ToUtf8());
    return rows;
  }
  static CWnd *RemoveButton(MiniAssistant &sheet) {
    return sheet.GetActivePage()->GetDlgItem(IDC_REMOVE_IGNORED_DEVICE);
  }
  // Selects the row and clicks Remove.
  static void Remove(MiniAssistant &sheet, int row) {
    // Remove is enabled by the selection, hence the pump between the two. A failed ASSERT here
    // leaves just this helper, and the calling test carries on.
    CListCtrl *list = List(sheet);
    ASSERT_NE(list, nullptr);
    list->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    ui::test::Pump();
    ASSERT_TRUE(IsEnabled(RemoveButton(sheet)));
    ui::test::Click(RemoveButton(sheet));
  }
  size_t CallsOf(const char *function) {
    size_t count = 0;
    for (const SimFunctionCall &call : station_.Script().Calls()) count += call.function == function ? 1 : 0;
    return count;
  }
};

TEST_F(SnapJoinOptionsSimTest, ThePasswordBoxFollowsEnrolment) {
  EXPECT_TRUE(RunWith("ecMA", [&](MiniAssistant &sheet) {
    EXPECT_EQ(TextOf(&sheet), "Wireless Client Options");
    // Printer was written first, yet Phone is row 0. The row numbers given to Remove follow this
    // order.
    EXPECT_EQ(Rows(sheet), (std::vector<std::string>{"Phone", "Printer"}));
    EXPECT_FALSE(IsEnabled(RemoveButton(sheet)));
    Shot(&sheet, "mini_snapjoin_options_page.png");
    ASSERT_TRUE(Checked(sheet, "bsEC"));
    EXPECT_TRUE(IsEnabled(Item(sheet, "bsEP")));
    // Unticking enrolment disables the password box. The second click brings it back before bsEP
    // is ticked.
    Click(sheet, "bsEC");
    EXPECT_FALSE(IsEnabled(Item(sheet, "bsEP")));
    Click(sheet, "bsEC");
    Click(sheet, "bsEP");
    End(sheet, ID_WIZFINISH);
  }));
  // Starts as the opposite of the expected value, so a read that stored nothing would fail the
  // check.
  bool password = false;
  ASSERT_EQ(session_->GetBool(C("bsEP"), password), 0);
  EXPECT_TRUE(password);
}

TEST_F(SnapJoinOptionsSimTest, WithoutEnrolmentFinishLeavesThePasswordBox) {
  EXPECT_TRUE(RunWith("ecMA", [&](MiniAssistant &sheet) {
    // The password box is ticked while it still can be, then enrolment is switched off. The tick
    // must not reach the session, which keeps the false from SetUp.
    Click(sheet, "bsEP");
    Click(sheet, "bsEC");
    End(sheet, ID_WIZFINISH);
  }));
  // Both start as true, so the false values below can only come from the session.
  bool enrolment = true;
  bool password = true;
  ASSERT_EQ(session_->GetBool(C("bsEC"), enrolment), 0);
  ASSERT_EQ(session_->GetBool(C("bsEP"), password), 0);
  EXPECT_FALSE(enrolment);
  EXPECT_FALSE(password);
}

TEST_F(SnapJoinOptionsSimTest, RemoveRefreshesTheListOnlyAfterTheStationsAnswer) {
  // False because the sheet ends with Cancel. The removal has reached the station all the same, as
  // it is sent at the click and not at Finish.
  EXPECT_FALSE(RunWith("ecMA", [&](MiniAssistant &sheet) {
    Remove(sheet, 1);
    // The rows are in the dictionary's order. The request is on its way; the
  // rows stand until the station answered.
    EXPECT_EQ(Rows(sheet).size(), 2u);
    // Disabled while the request is under way, so the same row cannot be sent twice.
    EXPECT_FALSE(IsEnabled(RemoveButton(sheet)));
    // The test shortens the station's list itself. The read that follows the answer then finds
    // Phone alone, and two rows become one.
    SetIgnored({{"phone", "Phone"}});
    EXPECT_TRUE(PumpUntil([&] { return Rows(sheet).size() == 1; }));
    EXPECT_EQ(Rows(sheet), (std::vector<std::string>{"Phone"}));
    EXPECT_FALSE(IsEnabled(RemoveButton(sheet)));
    End(sheet, IDCANCEL);
  }));
  // Asserted before the loop, which would otherwise pass without comparing anything if no such
  // call had been made.
  ASSERT_EQ(CallsOf("snapjoin.ignoreEnrollee"), 1u);
  for (const SimFunctionCall &call : station_.Script().Calls()) {
    if (call.function != "snapjoin.ignoreEnrollee") continue;
    KVOwned inputs;
    ASSERT_EQ(KVBinaryRead(nullptr, call.inputs.data(), call.inputs.size(), inputs.out()), 0);
    KVOwned expected;
    // Removal is sent as ignore=false for the device. It is identified by its name, Printer, and
    // not by its key in the dictionary, printer.
    ASSERT_EQ(KVCreateFormatted(nullptr, expected.out(), "{enrolleeInfo={name=%s}ignore=%b}", "Printer", 0), 0);
    EXPECT_TRUE(KVEqual(inputs.get(), expected.get()));
  }
}

TEST_F(SnapJoinOptionsSimTest, ARefusedRemovalLeavesTheList) {
  SimFunctionKnobs refused;
  // A non-zero status makes the station refuse the call.
  refused.status = -6700;
  station_.Script().SetFunction("snapjoin.ignoreEnrollee", refused);
  // Counted after SetUp's own traffic. The removal call adds one, and a re-read of sjcf would make
  // it two.
  const size_t requests = station_.Requests().size();
  EXPECT_FALSE(RunWith("ecMA", [&](MiniAssistant &sheet) {
    Remove(sheet, 0);
    // The row is still selected after a refusal, so the button coming back is the sign that the
    // answer was handled.
    EXPECT_TRUE(PumpUntil([&] { return IsEnabled(RemoveButton(sheet)); }));
    EXPECT_EQ(Rows(sheet), (std::vector<std::string>{"Phone", "Printer"}));
    End(sheet, IDCANCEL);
  }));
  EXPECT_EQ(CallsOf("snapjoin.ignoreEnrollee"), 1u);
  // Nothing was read again.
  EXPECT_EQ(station_.Requests().size(), requests + 1);
}

}  // namespace
