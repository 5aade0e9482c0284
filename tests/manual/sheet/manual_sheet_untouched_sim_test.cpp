// The README's dual-band Office, as its file holds it, in the manual sheet:
// what the user leaves as it was is not written to either radio, and a
// choice that turns the guest network off makes none where a radio had
// none. Each is written to the simulated station and read back from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "manual/pages/config_page.h"
#include "tests/manual/real_sheet_fixture.h"
#include "tests/sim/station/sim_file.h"
#include "tests/sim/station/sim_store.h"
#include "tests/support/combo_choice.h"
#include "tests/support/kv_compact_xml.h"

namespace {

using four_char_codes::C;

// bsRM: the station shares no address (bridge mode).
constexpr int32_t kSharingOff = 3;

class ManualSheetUntouchedSimTest : public RealSheetTest {
 protected:
  // Office served from its file, changed by edit first; the station answers
  // to the file's own password.
  void ServeOffice(const std::function<void(KVTypeRef root)> &edit = nullptr) {
    const char *root = std::getenv("WD_SOURCE_DIR");
    KVOwned office;
    ASSERT_EQ(SimFile_ReadPropertyList(std::string(root ? root : ".") + "/tests/station/fixtures/config_station.plist",
                                       office.out()),
              0);
    if (edit) edit(office.get());
    SimStore store;
    std::string failed;
    ASSERT_EQ(SimStore_LoadObject(office.get(), &store, &failed), 0) << failed;
    station_.SetStore(store);
    station_.SetPassword(std::string("walnut-admin"));
    session_->SetPassword("walnut-admin");
    ReadAndShow();
  }
  ConfigPage *ShowTab(int32_t section, int32_t tab) {
    auto *page = dynamic_cast<ConfigPage *>(sheet_->SelectPage(section, tab));
    EXPECT_NE(page, nullptr) << tab;
    ui::test::Pump();
    return page;
  }
  std::string Edits() {
    KVOwned edits;
    if (BaseStationHandle_CopyChanges(session_->GetHandle(), edits.out()) != 0) return "(none)";
    return CompactXML(edits.get());
  }
  // What the station holds at the path, as read back.
  std::string Held(const char *path) { return CompactXML(session_->GetValueAtPath(path, kModeDevice)); }
};

// The 5 GHz radio (the first) open, the 2.4 GHz one with WPA2: the tab
// shows the 2.4 GHz radio's. The network name typed over and back again,
// nothing is pending, and an Update leaves each radio its own security.
TEST_F(ManualSheetUntouchedSimTest, ANameTypedBackLeavesEachRadioItsOwnSecurity) {
  ASSERT_NO_FATAL_FAILURE(ServeOffice([](KVTypeRef office) {
    int32_t none = 0;
    KVOwned open(KVNumberCreate(nullptr, kKVNumberSInt32Type, &none));
    KVTypeRef radio = nullptr;
    ASSERT_EQ(GetValueAtSubPath(office, "WiFi.radios.[0]", &radio), 0);
    ASSERT_EQ(KVDictionarySetValue(radio, KVSTR("raWM"), open.get()), 0);
  }));
  ConfigPage *wireless = ShowTab(kPageWendock, kPageWendock + 1);
  ASSERT_NE(wireless, nullptr);
  CWnd *name = wireless->layoutManager.FindControlForCode(C("raNm"));
  ASSERT_NE(name, nullptr);
  CString shown;
  name->GetWindowText(shown);
  Retype(name, u"Attic");
  Retype(name, shown.GetString());
  ShowTab(kPageWendock, kPageWendock + 3);
  ASSERT_TRUE(sheet_->CommitAllPages());
  EXPECT_FALSE(session_->HasUnsavedChanges()) << Edits();
  EXPECT_EQ(Edits(), "<dict/>");

  WriteAndReadBack();
  EXPECT_EQ(Held("WiFi.radios.[0].raWM"), "<integer>0</integer>");
  EXPECT_EQ(Held("WiFi.radios.[1].raWM"), "<integer>4</integer>");
  EXPECT_EQ(Held("WiFi.radios.[1].raCr"), "<string>radio-password</string>");
}

// Bridge mode chosen turns the 2.4 GHz radio's guest network off and makes
// none on the 5 GHz radio, which had none.
TEST_F(ManualSheetUntouchedSimTest, BridgeModeTurnsTheGuestNetworkOffWithoutMakingOne) {
  ASSERT_NO_FATAL_FAILURE(ServeOffice());
  ASSERT_NE(ShowTab(kPageWendock, kPageWendock + 4), nullptr) << "the guest network's tab";
  ConfigPage *internet = ShowTab(kPageInternet, kPageInternet);
  ASSERT_NE(internet, nullptr);
  ui::test::OnNextModal([](CDialog *alert) { alert->EndDialog(IDOK); });  // the guest network goes
  ChooseItemWithData(internet->layoutManager.FindControlForCode(C("bsRM")), kSharingOff, "bsRM");
  ui::test::AdvanceClock(1000);  // the tabs' refill
  ASSERT_TRUE(sheet_->CommitAllPages());

  WriteAndReadBack();
  EXPECT_EQ(Held("bsRM"), "<integer>3</integer>");
  EXPECT_EQ(Held("WiFi.radios.[1].vaps.[0].Enabled"), "<false/>");
  EXPECT_EQ(Held("WiFi.radios.[1].vaps.[0].raNm"), "<string>Office Guest</string>");
  EXPECT_EQ(Held("WiFi.radios.[0]").find("vaps"), std::string::npos) << "the 5 GHz radio had no guest network";
}

}  // namespace
