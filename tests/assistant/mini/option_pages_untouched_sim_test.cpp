// Every option assistant ended with OK untouched, on stations whose settings
// its controls cannot show exactly, of both kinds (settings written one by
// one, or as one dictionary): no edit is left, and the station written and
// read back holds what it held.
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/kv/kv_format_builder.h"
#include "platform/locale/locale_info.h"
#include "station/model/key_paths.h"
#include "tests/assistant/mini/option_pages_sim_fixture.h"
#include "tests/assistant/untouched_store.h"
#include "tests/support/kv_compact_xml.h"

namespace {

using four_char_codes::C;



// The station's radios: the first 2.4 GHz, the second 5 GHz unless
// fiveGHzFirst (or each in both bands); names of their own unless equal;
// channels outside the region's lists; wide channels on one radio only.
struct StationShape {
  // Also the suffix of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char *name;
  // Adds drTY to the station's features. Such a station is not waited on for a restart after the
  // write.
  bool dictionary;
  bool fiveGHzFirst = false;
  bool equalNames = false;
  const char *domainName = "attic";  // syDN; null: the station has none
  // Gives each radio the modes 0x0e | 0x30 = 0x3e, so the modes no longer tell the two radios
  // apart.
  bool bothBands = false;
  bool registrationEmpty = false;  // wbRD, wbRU and wbRP empty, the host values set
};

// SetUp puts the shape's settings on the simulated station and has the session read them, so every
// test starts with a session that has no edits. The tests then run assistants on that session and
// use Edits to see what the model would write, and Held to compare what the station holds.
class OptionPagesUntouchedSimTest : public OptionPagesSimTest, public testing::WithParamInterface<StationShape> {
 protected:
  void SetUp() override {
    OptionPagesSimTest::SetUp();
    // The provider is global to the process, so TearDown has to reset it.
    SetComputerLocaleProvider(&kInGermany);
    const StationShape &shape = GetParam();
    // The index of the 2.4 GHz radio; 1 - twoGHz is the other one. With fiveGHzFirst, radios[1] is
    // "Orchard" on channel 13 and radios[0] is "Orchard Five" on channel 165.
    const int32_t twoGHz = shape.fiveGHzFirst ? 1 : 0;
    struct Radio {
      const char *name;
      int32_t channel;
      int32_t modes;
      bool wide;
    } radios[2];
    const int32_t bothBands = kTwoGHzModes | kFiveGHzModes;
    radios[twoGHz] = {"Orchard", 13, shape.bothBands ? bothBands : kTwoGHzModes, true};
    radios[1 - twoGHz] = {shape.equalNames ? "Orchard" : "Orchard Five", 165,
                          shape.bothBands ? bothBands : kFiveGHzModes, false};
    KVOwned wifi;
    // The arguments follow the format strictly by position, eight for each radio: name, channel,
    // modes, wide, then raMd, raPo, raCl and raRo. raMd is 3 on the 2.4 GHz radio and 4 on the
    // other, whichever comes first.
    ASSERT_EQ(KVCreateFormatted(nullptr, wifi.out(),
                                "{radios=[{raNm=%sraCh=%iphymodes=%iraWC=%braMd=%iraPo=%iraCl=%braRo=%b}"
                                "{raNm=%sraCh=%iphymodes=%iraWC=%braMd=%iraPo=%iraCl=%braRo=%b}]}",
                                radios[0].name, radios[0].channel, radios[0].modes, radios[0].wide,
                                twoGHz == 0 ? 3 : 4, 100, 0, 0, radios[1].name, radios[1].channel, radios[1].modes,
                                radios[1].wide, twoGHz == 1 ? 3 : 4, 100, 0, 0),
              0);
    ASSERT_EQ(station_.SetProperty(C("WiFi"), wifi.get()), 0);
    // The feature list is the four-character codes run together without separators: 14 codes make
    // 56 bytes, and drTY brings it to 60.
    std::string features;
    for (const char *code : {"RsIN", "afup", "SySt", "sbDB", "wiPL", "802n", "TxPw", "WdCh", "RaRo", "LEDC",
                             "ChUp", "suPR", "wTHO", "SJCR"}) {
      features += code;
    }
    if (shape.dictionary) features += "drTY";
    // Stored as raw bytes of exactly that length, without a terminator.
    KVOwned feat(KVDataCreate(nullptr, reinterpret_cast<const uint8_t *>(features.data()),
                              static_cast<int32_t>(features.size())));
    ASSERT_EQ(station_.SetProperty(C("feat"), feat.get()), 0);
    // Region 3 of the regions 0 and 3: not this computer's.
    KVOwned regions;
    // Both regions list channels 1, 6, 11 and 36, 40, 44, so the radios' 13 and 165 are in neither
    // list.
    ASSERT_EQ(KVCreateFormatted(nullptr, regions.out(),
                                "{regions=[{region=%ig_only_channels=[%i%i%i]a_only_channels=[%i%i%i]}"
                                "{region=%ig_only_channels=[%i%i%i]a_only_channels=[%i%i%i]}]}",
                                0, 1, 6, 11, 36, 40, 44, 3, 1, 6, 11, 36, 40, 44),
              0);
    ASSERT_EQ(station_.SetProperty(C("syLR"), regions.get()), 0);
    // Each format names one setting, and 3 is the argument for all of them; formats with a fixed
    // text such as "{wbHN=host;}" have no place for it. "{syRe=%i}" gives syRe the number 3, which
    // selects the second region above.
    for (const char *value : {"{syRe=%i}", "{leAc=%i}", "{SUFq=%i}", "{SUEn=%b}", "{wbEn=%b}", "{wbHN=host;}",
                              "{wbHU=ada;}", "{wbHP=secret;}", "{wbRD=host;}", "{wbRU=ada;}", "{wbRP=secret;}",
                              "{SJCF=%i}"}) {
      KVOwned setting;
      ASSERT_EQ(KVCreateFormatted(nullptr, setting.out(), value, 3), 0) << value;
      // The code is the four characters after the brace, so every format in the list must start
      // with "{" and a four-character code.
      const std::string code(value + 1, 4);
      KVOwned key(KVStringCreateWithCString(nullptr, code.c_str(), kKVStringEncodingUTF8));
      ASSERT_EQ(station_.SetProperty(CodeOf(code.c_str()), KVDictionaryGetValue(setting.get(), key.get())), 0);
    }
    // Must come after the loop, which has just given these three the same values as wbHN, wbHU and
    // wbHP. Only the registration values are emptied; the host values stay.
    if (shape.registrationEmpty) {
      for (const char *code : {"wbRD", "wbRU", "wbRP"}) ASSERT_EQ(station_.SetProperty(CodeOf(code), KVSTR("")), 0);
    }
    if (shape.domainName) {
      KVOwned domain(KVStringCreateWithCString(nullptr, shape.domainName, kKVStringEncodingUTF8));
      ASSERT_EQ(station_.SetProperty(C("syDN"), domain.get()), 0);
    } else {
      // Having no domain name is a different case from an empty one, which takes the branch above
      // and stores "".
      station_.RemoveProperty(C("syDN"));
    }
    // Comes last so that the session sees all the settings made above. The macro is needed because
    // a failed ASSERT inside ReadAgain leaves only ReadAgain.
    ASSERT_NO_FATAL_FAILURE(ReadAgain());
  }
  void TearDown() override {
    SetComputerLocaleProvider(nullptr);
    OptionPagesSimTest::TearDown();
  }
  // Returns once the session has finished a new read of the station.
  void ReadAgain() {
    // The sink keeps counting across reads, so the wait is for one more than before. Waiting for a
    // fixed count could be met by an earlier read, and the test would go on with old values.
    const size_t reads = sink_->Count(WM_WD_CONFIG_READ_DONE);
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, reads + 1));
  }
  // One "code=value " for each changed code, empty when there is no edit. Comparing the text
  // rather than a count makes a failure show which settings were left changed.
  std::string Edits() {
    std::string codes;
    for (uint32_t code : session_->GetHandle()->model->ListChangedCodes()) {
      codes += PropertyCodeToString(code) + "=" + CompactXML(session_->GetValue(code, kModeChanged)) + " ";
    }
    return codes;
  }
  // The station's settings as the session last read them.
  KVTypeRef Held() { return KVCreateDeepCopy(nullptr, session_->GetHandle()->model->deviceValues); }
};

// Every popup of the page opened and closed, as a user looks at its items.
void OpenEveryPopup(MiniAssistant &sheet) {
  // Needs an active page, so call it only from the steps of a run. Only the page's direct children
  // are visited.
  CWnd *page = sheet.GetActivePage();
  for (CWnd *child = page->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    // A disabled popup is passed over, as a user could not open it either.
    if (!dynamic_cast<CComboBox *>(child) || !child->IsWindowEnabled()) continue;
    // The page is sent the notifications a combo box gives its parent, opening first and closing
    // second, so its handlers run without a list being dropped. The selection is not touched.
    for (UINT notification : {CBN_DROPDOWN, CBN_CLOSEUP}) {
      page->SendMessage(WM_COMMAND, MAKEWPARAM(child->GetDlgCtrlID(), notification),
                        reinterpret_cast<LPARAM>(child->GetSafeHwnd()));
      ui::test::Pump();
    }
  }
}

TEST_P(OptionPagesUntouchedSimTest, OKUntouchedOnEveryAssistantKeepsWhatTheStationHolds) {
  KVOwned before(Held());
  // All five run on the same session, so an edit left by one would still be there for the next;
  // checking after each run shows which assistant made it.
  for (const char *code : {"woMA", "boMA", "hoMA", "bsRC", "ecMA"}) {
    SCOPED_TRACE(code);
    EXPECT_TRUE(RunWith(code, [](MiniAssistant &sheet) {
      OpenEveryPopup(sheet);
      End(sheet, ID_WIZFINISH);
    }));
    EXPECT_EQ(Edits(), "");
  }
  // With no edits left, the write itself must not alter anything either.
  ASSERT_EQ(session_->WriteConfiguration(), 0);
  // A station of the one-by-one kind restarts after the write, and the new read has to wait for
  // that. The dictionary kind is read again straight away.
  if (!GetParam().dictionary) {
    ASSERT_TRUE(station_.WaitForRestarts(1));
  }
  ASSERT_NO_FATAL_FAILURE(ReadAgain());
  KVOwned after(Held());
  // The helper describes the settings that differ, so an empty text means the station holds what
  // it held.
  EXPECT_EQ(SettingsChangedByWrite(before.get(), after.get()), "");
}

// Each table assistant on an entry of the station's, stepped to its end
// with Continue and Finish, every popup opened on the way: the entry is
// given back as it was and the session has no edit.
TEST_P(OptionPagesUntouchedSimTest, TableAssistantsFinishedUntouchedGiveTheEntryBackAsItWas) {
  const struct {
    const char *code;
    const char *row;      // compact XML
    const char *context;  // compact XML; empty for none
  } cases[] = {
      {"DRes",
       "<dict><key>description</key><string>Printer</string><key>type</key><integer>2</integer>"
       "<key>macAddress</key><string>00:11:22:33:44:55</string>"
       "<key>ipv4Address</key><string>10.0.1.20</string></dict>",
       ""},
      {"6fwl",
       "<dict><key>description</key><string>Camera</string><key>host</key><string>2001:db8::7</string>"
       "<key>allowAll</key><true/><key>tcpPorts</key><string></string>"
       "<key>udpPorts</key><string></string></dict>",
       ""},
      {"tACL",
       "<dict><key>macAddress</key><string>00:11:22:33:44:66</string><key>description</key>"
       "<string>Tablet</string><key>wirelessAccessTimes</key><array><string>days=mtwtf--;t=9-17</string>"
       "</array><key>expiryTime</key><integer>-1</integer></dict>",
       ""},
      {"usrd",
       "<dict><key>name</key><string>bob</string><key>password</key><string>pw</string>"
       "<key>fileSharingAccess</key><integer>1</integer></dict>",
       "<array><dict><key>name</key><string>bob</string></dict></array>"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.code);
    KVOwned row(ParseCompactXML(c.row));
    // An empty text stands for no context, and the assistant is then given null.
    KVOwned context(*c.context ? ParseCompactXML(c.context) : nullptr);
    // Run gets the row itself, so only a copy taken beforehand can show whether finishing changed
    // it.
    KVOwned rowBefore(KVCreateDeepCopy(nullptr, row.get()));
    EXPECT_TRUE(RunWith(
        c.code,
        [](MiniAssistant &sheet) {
          // A bound on the steps, so that a Next that never turns off cannot keep the modal loop
          // running.
          constexpr int kMostPages = 6;
          for (int step = 0; step < kMostPages; ++step) {
            OpenEveryPopup(sheet);
            CWnd *next = sheet.GetDlgItem(ID_WIZNEXT);
            // Next missing, hidden or disabled means there is no further step to take, and Finish
            // is pressed on this page.
            if (!next || !(next->GetStyle() & WS_VISIBLE) || !next->IsWindowEnabled()) break;
            End(sheet, ID_WIZNEXT);
            // End only sends the command, so the timers the new page set as it showed are run
            // here. For the first page RunWith has done it already.
            ui::test::AdvanceClock(10);
          }
          End(sheet, ID_WIZFINISH);
        },
        row.get(), context.get()));
    // Compared as text, so that a failure prints both rows.
    EXPECT_EQ(CompactXML(row.get()), CompactXML(rowBefore.get()));
    EXPECT_EQ(Edits(), "");
  }
}

// Seven shapes, each once for either kind of station, make 14 stations for each test. The fields
// are given by position, so a new one belongs at the end of StationShape; put in the middle, it
// would shift the values after it.
INSTANTIATE_TEST_SUITE_P(Stations, OptionPagesUntouchedSimTest,
                         testing::Values(StationShape{"separate_names", false},
                                         StationShape{"separate_names_dictionary", true},
                                         StationShape{"five_ghz_first", false, true},
                                         StationShape{"five_ghz_first_dictionary", true, true},
                                         StationShape{"equal_names", false, false, true},
                                         StationShape{"equal_names_dictionary", true, false, true},
                                         StationShape{"no_domain_name", false, false, false, nullptr},
                                         StationShape{"no_domain_name_dictionary", true, false, false, nullptr},
                                         StationShape{"empty_domain_name", false, false, false, ""},
                                         StationShape{"empty_domain_name_dictionary", true, false, false, ""},
                                         StationShape{"both_bands", false, false, false, "attic", true},
                                         StationShape{"both_bands_dictionary", true, false, false, "attic", true},
                                         StationShape{"registration_empty", false, false, false, "attic", false, true},
                                         StationShape{"registration_empty_dictionary", true, false, false, "attic",
                                                      false, true}),
                         [](const testing::TestParamInfo<StationShape> &info) { return std::string(info.param.name); });

}  // namespace
