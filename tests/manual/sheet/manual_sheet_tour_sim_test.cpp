// Every section and tab of the manual configuration, on the richest station
// of the tests (the README's disk station: disks, two radios, a guest
// network, with accounts, profiles, logs and the music section added), in
// the screen's fonts: each tab is photographed, every check box and radio
// button on it shows its whole text, and every control lies inside it; and
// an Update there, and on the README's Office as its file holds it, gives
// the station back what it held; painted large, no tab hands work to Qt's
// thread pool.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/layout/layout_compound_ids.h"
#include "app/layout/layout_manager.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_format_builder.h"
#include "core/loop/task_queue.h"
#include "manual/pages/config_page.h"
#include "manual/pages/config_property_sheet.h"
#include "manual/wendock/access_control_sub_page.h"
#include "manual/wendock/wireless_sub_page.h"
#include "platform/ui/ui_text_metrics.h"
#include "station/model/key_paths.h"
#include "tests/manual/real_sheet_fixture.h"
#include "tests/platform/ui/paint_sweep.h"
#include "tests/sim/station/sim_store.h"
#include "tests/support/combo_choice.h"
#include "tests/support/kv_compact_xml.h"

namespace {

using four_char_codes::C;

// usbF: sharing disks over the WAN, and advertising them wide-area.
constexpr int32_t kOverWanAndWideArea = 0x8 | 0x200;

class ManualSheetTourSimTest : public RealSheetTest {
 protected:
  void SetUp() override {
    RealSheetTest::SetUp();
    ui::SetTextMetrics(nullptr);
    // The event monitor reads its stream on the task queues.
    ASSERT_EQ(TaskQueue_Initialize(), 0);
    ServeStationFile("disk_station.plist");
    SetFeatures({C("wiPL"), C("sbDB"), C("GstN"), C("WPA-"), C("AES-"), C("MSto"), C("IntD"), C("EraI"),
                 C("ArcI"), C("AMon"), C("DisF"), C("UsDb"), C("wTHO"), C("Prof"), C("RsIN"), C("afup"),
                 C("SySt"), C("mDft"), C("SysL"), C("bpli"), C("802n"), C("802a"), C("NDeH")});
    Set(C("usbF"), "%i", kOverWanAndWideArea);
    Set(C("sySt"), "{problems=[{code=rdNS;}]}");
    KVOwned profiles;
    ASSERT_EQ(KVCreateFormatted(nullptr, profiles.out(),
                                "{profiles=[{name=Home;syNm=Storeroom;}{name=Away;syNm=Storeroom;}]currentProfile=%i}",
                                0),
              0);
    KVDataRef binary = nullptr;
    ASSERT_EQ(KVBinaryWrite(nullptr, profiles.get(), &binary), 0);
    KVOwned profilesData(binary);
    ASSERT_EQ(station_.SetProperty(C("Prof"), binary), 0);
  }
  // The station holds a station file of the fixtures and nothing else, and
  // answers to the file's own password.
  void ServeStationFile(const std::string &name) {
    const char *root = std::getenv("WD_SOURCE_DIR");
    SimStore store;
    std::string failed;
    ASSERT_EQ(SimStore_Load(std::string(root ? root : ".") + "/tests/station/fixtures/" + name, &store, &failed), 0)
        << failed;
    station_.SetStore(store);
    station_.SetPassword(std::string("walnut-admin"));
    session_->SetPassword("walnut-admin");
  }
  // The user renames the station on its tab and updates; the station is
  // read again.
  void RenameAndUpdate(const char16_t *newName) {
    auto *base = dynamic_cast<ConfigPage *>(sheet_->SelectPage(kPageWendock, kPageWendock + 3));
    ASSERT_NE(base, nullptr);
    ui::test::Pump();
    CWnd *name = base->layoutManager.FindControlForCode(C("syNm"));
    ASSERT_NE(name, nullptr);
    Retype(name, newName);
    ASSERT_TRUE(sheet_->ValidateAndCommitAll()) << CompactXML(session_->ValidationErrors());
    WriteAndReadBack();
  }
  // What the station holds at the path, as read back.
  std::string Held(const char *path) { return CompactXML(session_->GetValueAtPath(path, kModeDevice)); }
  template <typename... Args>
  void Set(uint32_t code, const char *format, Args... args) {
    KVOwned value;
    ASSERT_EQ(KVCreateFormatted(nullptr, value.out(), format, args...), 0) << format;
    ASSERT_EQ(station_.SetProperty(code, value.get()), 0) << format;
  }

  // The check boxes and radio buttons shown on window and its children that
  // cut their text, by their text.
  static void CollectCutBoxes(CWnd *window, std::vector<std::string> *cut) {
    for (CWnd *child = window->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
      if (!child->IsWindowVisible()) continue;
      CollectCutBoxes(child, cut);
      auto *button = dynamic_cast<CButton *>(child);
      const UINT kind = button ? button->GetButtonStyle() & BS_TYPEMASK : 0;
      const bool toggle = kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE ||
                          kind == BS_AUTO3STATE || kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
      if (!toggle || ui::test::ShowsWholeText(child)) continue;
      CString text;
      child->GetWindowText(text);
      CRect rect;
      child->GetWindowRect(&rect);
      cut->push_back(text.ToUtf8() + " (" + std::to_string(rect.Width()) + "x" + std::to_string(rect.Height()) +
                     ")");
    }
  }
  // The visible controls of window that reach out of its client area, by
  // their text.
  static void CollectControlsOutside(CWnd *window, std::vector<std::string> *outside) {
    CRect area;
    window->GetClientRect(&area);
    window->ClientToScreen(&area);
    for (CWnd *child = window->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
      if (!child->IsWindowVisible()) continue;
      CRect rect;
      child->GetWindowRect(&rect);
      if (rect.left >= area.left && rect.top >= area.top && rect.right <= area.right && rect.bottom <= area.bottom)
        continue;
      CString text;
      child->GetWindowText(text);
      outside->push_back(text.ToUtf8() + " (" + std::to_string(rect.right - area.left) + "," +
                         std::to_string(rect.bottom - area.top) + " in " + std::to_string(area.Width()) + "x" +
                         std::to_string(area.Height()) + ")");
    }
  }
  // Shows the tab (the section itself for a section without tabs),
  // photographs it and checks its controls.
  void LookAt(int32_t section, int32_t tab, const std::string &name) {
    SCOPED_TRACE(name);
    CWnd *shown = sheet_->SelectPage(section, tab);
    ASSERT_NE(shown, nullptr);
    ui::test::Pump();
    EXPECT_TRUE(ui::test::Screenshot(&host_, ScreenshotFile(name)));
    std::vector<std::string> cut, outside;
    CollectCutBoxes(shown, &cut);
    EXPECT_EQ(cut, std::vector<std::string>{});
    CollectControlsOutside(shown, &outside);
    EXPECT_EQ(outside, std::vector<std::string>{});
  }
};

TEST_F(ManualSheetTourSimTest, EveryTabShowsItsControlsWhole) {
  ReadAndShow();
  const int32_t sections[] = {kPageWendock, kPageInternet, kPageMusic, kPagePrinters,
                              kPageDisks,   kPageAdvanced, kPageLogs,  kPageErrors};
  int tabsSeen = 0;
  for (int32_t section : sections) {
    ConfigPage *page = sheet_->GetPageByCode(section);
    ASSERT_NE(page, nullptr) << section;
    if (!sheet_->SelectPage(section, -1)) continue;  // a section this station lacks
    ui::test::Pump();
    const std::vector<int32_t> codes = TabCodes(page);
    for (size_t i = 0; i < codes.size(); ++i) {
      LookAt(section, codes[i], "tour-" + std::to_string(section) + "-" + std::to_string(i) + ".png");
      ++tabsSeen;
    }
  }
  EXPECT_GT(tabsSeen, 20);
}

// Every section and tab painted in a large window hands no work to Qt's
// thread pool: the painting stays on the GUI thread.
TEST_F(ManualSheetTourSimTest, EveryTabPaintedLargeHandsNoWorkToQtsPool) {
  ReadAndShow();
  const int32_t sections[] = {kPageWendock, kPageInternet, kPageMusic, kPagePrinters,
                              kPageDisks,   kPageAdvanced, kPageLogs,  kPageErrors};
  int tabsSeen = 0;
  for (int32_t section : sections) {
    ConfigPage *page = sheet_->GetPageByCode(section);
    ASSERT_NE(page, nullptr) << section;
    if (!sheet_->SelectPage(section, -1)) continue;  // a section this station lacks
    const std::vector<int32_t> codes = TabCodes(page);
    for (int32_t tab : codes) {
      ASSERT_NE(sheet_->SelectPage(section, tab), nullptr);
      EXPECT_EQ(PoolThreadsPaintingLarge(&host_, QSize(1400, 1000)), 0) << "section " << section << " tab " << tab;
      ++tabsSeen;
    }
  }
  EXPECT_GT(tabsSeen, 20);
}

// The access control tab in each mode: with its list of addresses, and
// with RADIUS, whose rows and the explanation of either RADIUS type fill
// the tab; every text shows whole and no two controls overlap.
TEST_F(ManualSheetTourSimTest, TheAccessControlListShowsItsControlsWhole) {
  ReadAndShow();
  std::string mode, radiusType;
  MakeRadioKeyPath(&mode, kEveryRadio, C("bsAT"));
  MakeRadioKeyPath(&radiusType, kEveryRadio, C("bsrT"));
  // The RADIUS type as read, or chosen in its popup once the tab shows.
  const struct {
    int32_t mode, radiusType;
    bool chosen;
  } cases[] = {{AccessControlSubPage::kModeOff, 0, false},    {AccessControlSubPage::kModeLocal, 0, false},
               {AccessControlSubPage::kModeRadius, 0, false}, {AccessControlSubPage::kModeRadius, 1, false},
               {AccessControlSubPage::kModeRadius, 1, true},  {AccessControlSubPage::kModeRadius, 0, true}};
  for (const auto &c : cases) {
    const std::string name =
        std::to_string(c.mode) + (c.mode == AccessControlSubPage::kModeRadius
                                      ? "-type-" + std::to_string(c.radiusType) + (c.chosen ? "-chosen" : "")
                                      : std::string());
    SCOPED_TRACE(name);
    ASSERT_EQ(session_->SetIntAtPath(mode.c_str(), c.mode), 0);
    ASSERT_EQ(session_->SetIntAtPath(radiusType.c_str(), c.chosen ? 1 - c.radiusType : c.radiusType), 0);
    sheet_->PopulateAllPages(false);
    CWnd *tab = sheet_->SelectPage(kPageWendock, kPageWendock + 5);
    ASSERT_NE(tab, nullptr);
    if (c.chosen) {
      ui::test::Pump();
      ChooseItemWithData(tab->GetDlgItem(C("bsrT")), c.radiusType, "bsrT");
    }
    LookAt(kPageWendock, kPageWendock + 5, "tour-access-control-" + name + ".png");
    std::vector<std::string> cut, overlapping;
    std::vector<std::pair<std::string, CRect>> shown;
    for (CWnd *child = tab->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
      if (!child->IsWindowVisible()) continue;
      CString text;
      child->GetWindowText(text);
      CRect rect;
      child->GetWindowRect(&rect);
      for (const auto &[other, otherRect] : shown) {
        CRect both;
        if (both.IntersectRect(&rect, &otherRect)) overlapping.push_back(text.ToUtf8() + " / " + other);
      }
      shown.emplace_back(text.ToUtf8(), rect);
      if (!dynamic_cast<CStatic *>(child) || text.IsEmpty()) continue;
      if (WDLayoutManager::MeasureTextHeight(child, text, rect.Width(), kMeasureWrap) > rect.Height())
        cut.push_back(text.ToUtf8());
    }
    EXPECT_EQ(cut, std::vector<std::string>{});
    EXPECT_EQ(overlapping, std::vector<std::string>{});
    if (c.mode == AccessControlSubPage::kModeRadius) {
      EXPECT_GE(shown.size(), 18u) << "the RADIUS rows and the explanation";
    }
  }
}

// What the tabs show is what the station holds, and an Update of an
// unrelated edit gives it all back: each radio's own channel (the 5 GHz
// radio, listed first, on 36; the 2.4 GHz one on 11), the guest network's
// WPA/WPA2 security and password, the country, the DHCP range.
TEST_F(ManualSheetTourSimTest, AnUpdateKeepsEachRadiosChannelTheGuestSecurityAndTheCountry) {
  // The station's disks stay local here: sharing them over the WAN wants
  // more than the tour sets. The station answers to its own password.
  Set(C("usbF"), "%i", 0);
  ReadAndShow();
  auto *wireless = dynamic_cast<ConfigPage *>(sheet_->SelectPage(kPageWendock, kPageWendock + 1));
  ASSERT_NE(wireless, nullptr);
  ui::test::Pump();
  CWnd *channels = wireless->GetDlgItem(29296);
  ASSERT_NE(channels, nullptr);
  CString channelsText;
  channels->GetWindowText(channelsText);
  EXPECT_NE(channelsText.ToUtf8().find("36"), std::string::npos) << channelsText.ToUtf8();
  EXPECT_NE(channelsText.ToUtf8().find("11"), std::string::npos) << channelsText.ToUtf8();
  auto *guest = dynamic_cast<ConfigPage *>(sheet_->SelectPage(kPageWendock, kPageWendock + 4));
  ASSERT_NE(guest, nullptr);
  ui::test::Pump();
  auto *security = dynamic_cast<CComboBox *>(guest->layoutManager.FindControlForCode(C("bsGS")));
  ASSERT_NE(security, nullptr);
  ASSERT_GE(security->GetCurSel(), 0);
  EXPECT_EQ(security->GetItemData(security->GetCurSel()), 5u) << "WPA/WPA2 Personal";
  EXPECT_TRUE(session_->HasSetting(C("syRe")));
  EXPECT_TRUE(session_->IsValueInChoiceList("syRe", 0)) << "the country popup offers the station's country";
  auto *dhcp = dynamic_cast<ConfigPage *>(sheet_->SelectPage(kPageInternet, kPageInternet + 3));
  ASSERT_NE(dhcp, nullptr);
  ui::test::Pump();
  EXPECT_NE(dhcp->layoutManager.FindControlForCode(C("dhLe")), nullptr) << "the rows below the range";

  ASSERT_NO_FATAL_FAILURE(RenameAndUpdate(u"Storeroom Two"));
  EXPECT_EQ(Held("syNm"), "<string>Storeroom Two</string>");
  EXPECT_EQ(Held("WiFi.radios.[0].raCh"), "<integer>36</integer>");
  EXPECT_EQ(Held("WiFi.radios.[1].raCh"), "<integer>11</integer>");
  EXPECT_EQ(Held("WiFi.radios.[1].vaps.[0].raWM"), "<integer>4</integer>");
  EXPECT_EQ(Held("WiFi.radios.[1].vaps.[0].raCr"), "<string>guest-password</string>");
  EXPECT_EQ(Held("WiFi.radios.[1].vaps.[0].raWE"), "<data>SRWbdAZuD5/Pr0r9ihcL500Sk527N4eMj3TQYdQXcIA=</data>");
  EXPECT_EQ(Held("syRe"), "<integer>0</integer>");
}

// The README's Office, as the file holds it (its own capabilities): the
// DHCP tab shows its range and the rows below it, the wireless options show
// its country, and an Update of an unrelated edit gives the station back its
// range, its country and each radio's mode and channel.
TEST_F(ManualSheetTourSimTest, TheReadmesOfficeShowsAndKeepsItsRangeAndCountry) {
  ServeStationFile("config_station.plist");
  ReadAndShow();
  auto text = [](CWnd *window) {
    if (!window) return std::string("<none>");
    CString shown;
    window->GetWindowText(shown);
    return shown.ToUtf8();
  };
  auto *dhcp = dynamic_cast<ConfigPage *>(sheet_->SelectPage(kPageInternet, kPageInternet + 3));
  ASSERT_NE(dhcp, nullptr);
  ui::test::Pump();
  EXPECT_TRUE(ui::test::Screenshot(&host_, ScreenshotFile("tour-office-dhcp.png")));
  EXPECT_EQ(text(dhcp->GetDlgItem(kDHCPNetworkPopupId)), "10.0");
  EXPECT_EQ(text(dhcp->GetDlgItem(kDHCPThirdOctetId)), "1");
  EXPECT_EQ(text(dhcp->GetDlgItem(kDHCPHostId)), "2");
  EXPECT_EQ(text(dhcp->layoutManager.FindControlForCode(C("dhEn"))), "200");
  EXPECT_NE(dhcp->layoutManager.FindControlForCode(C("dhLe")), nullptr) << "the rows below the range";

  auto *wireless = dynamic_cast<ConfigPage *>(sheet_->SelectPage(kPageWendock, kPageWendock + 1));
  ASSERT_NE(wireless, nullptr);
  ui::test::Pump();
  const std::string channels = text(wireless->GetDlgItem(IDC_CHANNELS_TEXT));
  EXPECT_NE(channels.find("36"), std::string::npos) << channels;
  EXPECT_NE(channels.find("11"), std::string::npos) << channels;
  CWnd *options = wireless->GetDlgItem(IDC_WIRELESS_OPTIONS);
  ASSERT_NE(options, nullptr);
  std::string country = "<not opened>";
  std::vector<std::string> countries;
  ui::test::OnNextModal([&](CDialog *shown) {
    ui::test::Pump();
    auto *page = static_cast<CPropertySheet *>(shown)->GetActivePage();
    auto *popup = page ? dynamic_cast<CComboBox *>(page->GetDlgItem(C("syRe"))) : nullptr;
    country = text(popup);
    for (int i = 0; popup && i < popup->GetCount(); ++i) {
      CString item;
      popup->GetLBText(i, item);
      countries.push_back(item.ToUtf8());
    }
    EXPECT_TRUE(ui::test::Screenshot(shown, ScreenshotFile("tour-office-wireless-options.png")));
    ui::test::Click(shown->GetDlgItem(IDCANCEL));
  });
  ui::test::Click(options);
  ui::test::Pump();
  EXPECT_EQ(country, "United States");
  EXPECT_EQ(countries, std::vector<std::string>{"United States"});

  ASSERT_NO_FATAL_FAILURE(RenameAndUpdate(u"Office Two"));
  EXPECT_EQ(Held("syNm"), "<string>Office Two</string>");
  EXPECT_EQ(Held("dhBg"), "<string>10.0.1.2</string>");
  EXPECT_EQ(Held("dhEn"), "<string>10.0.1.200</string>");
  EXPECT_EQ(Held("syRe"), "<integer>0</integer>");
  EXPECT_TRUE(session_->IsValueInChoiceList("syRe", 0)) << "the station still offers its country";
  EXPECT_EQ(Held("WiFi.radios.[0].raMd"), "<integer>5</integer>");
  EXPECT_EQ(Held("WiFi.radios.[0].raCh"), "<integer>36</integer>");
  EXPECT_EQ(Held("WiFi.radios.[1].raMd"), "<integer>6</integer>");
  EXPECT_EQ(Held("WiFi.radios.[1].raCh"), "<integer>11</integer>");
}

}  // namespace
