// A page of property controls on a session read from the simulated station:
// the user's edits through the window layer become exactly the session's
// pending edits and exactly the elements of the next write.
#include <algorithm>
#include <cstdlib>
#include <set>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_string.h"
#include "station/handle/base_station_handle.h"
#include "station/model/base_station.h"
#include "station/session/session_messages.h"
#include "tests/app/layout/layout_fixture.h"
#include "tests/sim/station/sim_profiles.h"
#include "tests/sim/station/sim_station.h"
#include "tests/support/session_message_sink.h"
#include "tests/support/temp_folder.h"
#include "tests/support/temp_user_folders.h"

using four_char_codes::C;

namespace {

constexpr char kPassword[] = "secret";

}  // namespace

class LayoutSimWriteTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    ASSERT_TRUE(SimProfile_Apply(&station_, kSimProductSRP, kPassword));
    KVTypeRef mac = KVStringCreateWithCString(nullptr, "00:11:24:0A:0B:0D", kKVStringEncodingUTF8);
    EXPECT_EQ(station_.SetProperty(C("raMA"), mac), 0);
    KVRelease(mac);
    // Every setting of the page has a value on the station, as on a real one.
    KVTypeRef location = KVStringCreateWithCString(nullptr, "Attic", kKVStringEncodingUTF8);
    EXPECT_EQ(station_.SetProperty(C("syLo"), location), 0);
    KVRelease(location);
    KVTypeRef version = KVStringCreateWithCString(nullptr, "7.9.1", kKVStringEncodingUTF8);
    EXPECT_EQ(station_.SetProperty(C("syVs"), version), 0);
    KVRelease(version);
    ASSERT_EQ(station_.Start("127.0.0.1", 0), 0);
    session_ = std::make_unique<BaseStationConfigWin>();
    session_->SetPassword(kPassword);
    ASSERT_EQ(session_->ConnectToAddress(station_.Entry().c_str(), {}), 0);
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE));
    ASSERT_EQ(session_->ProductId(), 114);
    ui::SetTextMetrics(nullptr);  // no pixel rules here: the page as it shows
    MakePage(480, 260, 180, 20);
    manager_->SetColumnWidth(250);
    manager_->SetConfigWin(session_.get());
  }
  void TearDown() override {
    manager_.reset();
    session_.reset();
    sink_.reset();
    LayoutTest::TearDown();
  }

  std::vector<uint32_t> PendingCodes() { return session_->GetHandle()->model->ListChangedCodes(); }

  TempUserFolders folders_;
  SimStation station_;
  std::unique_ptr<SessionMessageSink> sink_ = std::make_unique<SessionMessageSink>();
  std::unique_ptr<BaseStationConfigWin> session_;
};

TEST_F(LayoutSimWriteTest, EditsThroughThePageAreExactlyThePendingEditsAndTheWrite) {
  WDLayoutManager &m = *manager_;
  CWnd *contact = m.AddPropertyControlByCode(C("syCt"), true, false, 0, false);
  CWnd *password = m.AddPropertyControlByCode(C("syPW"), true, false, 0, false);
  CWnd *verify = m.AddPropertyControlByCode(C("syPW"), true, false, 0, false);
  auto *dial = dynamic_cast<CButton *>(m.AddPropertyControlByCode(C("waDS"), true, false, 0, false));
  CWnd *lease = m.AddPropertyControlByCode(C("dhLe"), true, false, 0, false);
  CWnd *location = m.AddPropertyControlByCode(C("syLo"), true, false, 0, false);
  CStatic *version = m.AddPropertyReadOnlyByCode(C("syVs"), true, 0);
  for (CWnd *control : {contact, password, verify, lease, location}) ASSERT_NE(control, nullptr);
  ASSERT_NE(dial, nullptr);
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(TextOf(version), "7.9.1");
  EXPECT_EQ(TextOf(location), "Attic") << "loaded";
  EXPECT_EQ(TextOf(verify), TextOf(password)) << "the twin is loaded with the same value";
  EXPECT_TRUE(ui::test::Screenshot(page_.get(), ScreenshotFile("layout_sim_page.png")));

  // The user types, ticks and picks; the location is left as it was.
  contact->SetFocus();
  contact->SetWindowText(u"");
  ui::test::Type(contact, u"Ada");
  password->SetWindowText(u"");
  ui::test::Type(password, u"walnut7");
  verify->SetWindowText(u"");
  ui::test::Type(verify, u"walnut7");
  bool wasDialing = dial->GetCheck() == BST_CHECKED;
  ASSERT_TRUE(ui::test::Click(dial));
  EXPECT_NE(dial->GetCheck() == BST_CHECKED, wasDialing);
  auto *unit = dynamic_cast<CComboBox *>(m.FindTimeUnitPopup(C("dhLe")));
  ASSERT_NE(unit, nullptr);
  lease->SetWindowText(u"");
  ui::test::Type(lease, u"3");
  for (int i = 0; i < unit->GetCount(); ++i) {
    if (unit->GetItemData(i) == 3600) ui::test::ChooseComboItem(unit, i);
  }
  ui::test::Pump();

  ASSERT_EQ(session_->DiscardChanges(), 0);
  ASSERT_EQ(m.StoreAllProperties(), 0);
  std::vector<uint32_t> pending = PendingCodes();
  std::set<uint32_t> edited{C("syCt"), C("syPW"), C("waDS"), C("dhLe")};
  EXPECT_EQ(std::set<uint32_t>(pending.begin(), pending.end()), edited);
  std::string contactText;
  ASSERT_EQ(session_->GetString(C("syCt"), contactText, kModeChanged), 0);
  EXPECT_EQ(contactText, "Ada");
  int32_t leaseSeconds = 0;
  ASSERT_EQ(session_->GetInt(C("dhLe"), &leaseSeconds, kModeChanged), 0);
  EXPECT_EQ(leaseSeconds, 10800);

  station_.ClearRequests();
  ASSERT_EQ(session_->WriteConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_WRITE_DONE));
  std::vector<SimSetRequest> sets = station_.Script().Sets();
  ASSERT_FALSE(sets.empty());
  std::vector<uint32_t> written = sets.back().codes;
  auto finish = std::find(written.begin(), written.end(), C("acFN"));
  ASSERT_NE(finish, written.end());
  // Besides the edits, a write sends its own elements: the clock, the
  // writer's version and the update flag.
  std::set<uint32_t> expected = edited;
  expected.insert({C("WAU "), C("ctim"), C("lcVs")});
  EXPECT_EQ(std::set<uint32_t>(written.begin(), finish), expected);
}

// A page only looked at stores nothing: not where its controls cannot hold
// the station's value exactly (a lease of 100 s shows as one minute), not
// for a setting the station does not report (its default shows), and not
// for a field typed over and typed back. A field changed is stored, and
// reaches the station.
TEST_F(LayoutSimWriteTest, ControlsLeftAsFilledStoreNothing) {
  int32_t seconds = 100;
  KVOwned lease(KVNumberCreate(nullptr, kKVNumberSInt32Type, &seconds));
  ASSERT_EQ(station_.SetProperty(C("dhLe"), lease.get()), 0);
  ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 2));
  WDLayoutManager &m = *manager_;
  CWnd *contact = m.AddPropertyControlByCode(C("syCt"), true, false, 0, false);
  CWnd *shownLease = m.AddPropertyControlByCode(C("dhLe"), true, false, 0, false);
  CWnd *location = m.AddPropertyControlByCode(C("syLo"), true, false, 0, false);
  auto *dial = dynamic_cast<CButton *>(m.AddPropertyControlByCode(C("waDS"), true, false, 0, false));
  for (CWnd *control : {contact, shownLease, location}) ASSERT_NE(control, nullptr);
  ASSERT_NE(dial, nullptr);
  EXPECT_EQ(TextOf(shownLease), "1") << "a minute";

  ASSERT_EQ(m.StoreAllProperties(), 0);
  EXPECT_EQ(PendingCodes(), std::vector<uint32_t>{});

  location->SetWindowText(u"");
  ui::test::Type(location, u"Loft");
  location->SetWindowText(u"");
  ui::test::Type(location, u"Attic");
  ASSERT_EQ(m.StoreAllProperties(), 0);
  EXPECT_EQ(PendingCodes(), std::vector<uint32_t>{}) << "typed back as it was";

  location->SetWindowText(u"");
  ui::test::Type(location, u"Loft");
  ASSERT_EQ(m.StoreAllProperties(), 0);
  EXPECT_EQ(PendingCodes(), std::vector<uint32_t>{C("syLo")});
  ASSERT_EQ(session_->WriteConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_WRITE_DONE));
  ASSERT_TRUE(station_.WaitForRestarts(1));
  ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 3));
  std::string held;
  ASSERT_EQ(session_->GetString(C("syLo"), held, kModeDevice), 0);
  EXPECT_EQ(held, "Loft");
  int32_t heldLease = 0;
  ASSERT_EQ(session_->GetInt(C("dhLe"), &heldLease, kModeDevice), 0);
  EXPECT_EQ(heldLease, 100) << "the lease left as the station holds it";
}
