// Every option assistant walked on a dual-band session read from the
// simulated station: only OK after a change leaves edits for the next write.
// The table assistants cancelled half-way change neither their row nor the
// session.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "assistant/mini/port_mapping_pages.h"
#include "core/kv/kv_format_builder.h"
#include "station/model/key_paths.h"
#include "tests/assistant/mini/option_pages_sim_fixture.h"
#include "tests/support/kv_compact_xml.h"

namespace {

using four_char_codes::C;

// Builds on the simulated station fixture and gives the tests one rich starting point: values are
// set on the station, read into the session over the normal path, and then completed in the
// session's model. The tests run an assistant through RunWith, and its callback changes the
// controls of the page and presses a button. What the run did is judged by comparing two snapshots
// of the session's edits, one from Edits before the run and one after it, through Differing. The
// snapshots are needed because the session lives on through all the runs of a test.
class OptionPagesWalkSimTest : public OptionPagesSimTest {
 protected:
  void SetUp() override {
    OptionPagesSimTest::SetUp();
    // A dual-band station with every option and a value for each.
    ASSERT_TRUE(SimProfile_AddDualBand(&station_));
    KVOwned radios;
    // The arguments fill the placeholders in order, six to a radio: the first gets raCh 6, raMd 3,
    // raMu 6, raPo 100 and two zero flags, the second raCh 36, raMd 4 and the same rest. Adding a
    // key to one radio shifts every argument after it.
    ASSERT_EQ(KVCreateFormatted(nullptr, radios.out(),
                                "{radios=[{raNm=Orchard;raCh=%iraMd=%iraMu=%iraPo=%iraCl=%braRo=%b}"
                                "{raNm=Orchard-5;raCh=%iraMd=%iraMu=%iraPo=%iraCl=%braRo=%b}]}",
                                6, 3, 6, 100, 0, 0, 36, 4, 6, 100, 0, 0),
              0);
    ASSERT_EQ(station_.SetProperty(C("WiFi"), radios.get()), 0);
    std::vector<uint8_t> features;
    for (const char *code : {"RsIN", "afup", "SySt", "wiPL", "802n", "TxPw", "WdCh", "RaRo", "LEDC", "ChUp",
                             "suPR", "wTHO", "SJCR"}) {
      // Each code is appended as its four bytes, highest first, with nothing between them, so the
      // 13 codes make 52 bytes. A code of another length would move all the codes after it.
      for (int shift = 24; shift >= 0; shift -= 8)
        features.push_back(static_cast<uint8_t>(CodeOf(code) >> shift));
    }
    KVOwned feat(KVDataCreate(nullptr, features.data(), static_cast<int32_t>(features.size())));
    ASSERT_EQ(station_.SetProperty(C("feat"), feat.get()), 0);
    // Each text is a dictionary with one entry, and its code is read back from characters 1 to 4,
    // just after the brace: "{syCt=Ada;}" sets syCt to Ada. So a code must be exactly four
    // characters long and stand first. The 2 passed along fills the one placeholder where there is
    // one and is not used by the other texts.
    for (const char *value :
         {"{syCt=Ada;}", "{syLo=Attic;}", "{syDN=base;}", "{leAc=%i}", "{SUFq=%i}", "{SUEn=%b}",
          "{suPR={enabled=%b}}", "{wbEn=%b}", "{wbHN=host;}", "{wbHU=ada;}", "{wbHP=secret;}", "{wbRD=host;}",
          "{wbRU=ada;}", "{wbRP=secret;}", "{SJCF=%i}", "{sjcf={ignoredDevices={}}}"}) {
      KVOwned setting;
      ASSERT_EQ(KVCreateFormatted(nullptr, setting.out(), value, 2), 0) << value;
      const std::string code(value + 1, 4);
      KVOwned key(KVStringCreateWithCString(nullptr, code.c_str(), kKVStringEncodingUTF8));
      ASSERT_EQ(station_.SetProperty(CodeOf(code.c_str()), KVDictionaryGetValue(setting.get(), key.get())),
                0);
    }
    // The station's values reach the session only through this read, so everything set on the
    // station has to come before it, and the test waits for the end of the read before it touches
    // the model.
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 2));
    AddCapability("sbDB");
    SetInt("WiFi.radios.[0].phymodes", kTwoGHzModes);
    SetInt("WiFi.radios.[1].phymodes", kFiveGHzModes);
    KVOwned regions;
    // Region 0 gets the channels 1, 6 and 11 for g and 36, 40 and 44 for a, which include the
    // radios' own 6 and 36. Region 1, from the last argument, has no channel lists.
    ASSERT_EQ(KVCreateFormatted(
                  nullptr, regions.out(),
                  "{regions=[{region=%ig_only_channels=[%i%i%i]a_only_channels=[%i%i%i]}{region=%i}]}", 0, 1,
                  6, 11, 36, 40, 44, 1),
              0);
    BaseStation *model = session_->GetHandle()->model;
    ASSERT_EQ(model->SetProperty(C("syLR"), regions.get(), kModeCurrent), 0);
    // The country and the radios' modes as the station reports them.
    ASSERT_EQ(model->SetIntProperty(C("syRe"), 0, kModeDevice), 0);
    // Written in both modes so that the device's value and the current one agree, with the same 3
    // and 4 that the radios were given above.
    for (int32_t mode : {kModeDevice, kModeCurrent}) {
      ASSERT_EQ(model->SetIntAtPath("WiFi.radios.[0].raMd", 3, mode), 0);
      ASSERT_EQ(model->SetIntAtPath("WiFi.radios.[1].raMd", 4, mode), 0);
    }
  }
  // The session's edits: each changed code with its changed value.
  std::map<std::string, KVOwned> Edits() {
    std::map<std::string, KVOwned> edits;
    for (uint32_t code : session_->GetHandle()->model->ListChangedCodes()) {
      // A deep copy, so that a snapshot keeps the values of its moment even if a later assistant
      // changes the session's own objects.
      edits[PropertyCodeToString(code)].reset(
          KVCreateDeepCopy(nullptr, session_->GetValue(code, kModeChanged)));
    }
    return edits;
  }
  // The codes whose edits differ.
  static std::string Differing(const std::map<std::string, KVOwned> &before,
                               const std::map<std::string, KVOwned> &after) {
    std::string codes;
    for (const auto &[code, value] : after) {
      auto found = before.find(code);
      // Catches codes that are new as well as codes edited to another value. With syCt and syLo
      // before, and another syCt and a new syDN after, this loop gives "syCt syDN " and the next
      // one adds "syLo ".
      if (found == before.end() || !KVEqual(found->second.get(), value.get())) codes += code + " ";
    }
    for (const auto &[code, value] : before) {
      // An edit that has gone counts as a difference too, since an assistant that drops an earlier
      // edit has changed the session.
      if (!after.count(code)) codes += code + " ";
    }
    return codes;
  }
  static std::string PageCode(MiniAssistant &sheet) {
    auto *page = dynamic_cast<MiniAssistantPage *>(sheet.GetActivePage());
    // A page of another class, or no active page, gives "none" instead of a crash, so a failure
    // message can still be put together.
    return page ? PropertyCodeToString(page->GetPageCode()) : std::string("none");
  }
  // Changes every control of the page the way the user does: another text,
  // the other state of a box, another item of a popup. Not the country,
  // which builds the page again (its own test walks it).
  static void ChangeEverything(MiniAssistant &sheet) {
    CWnd *page = sheet.GetActivePage();
    // The controls are gathered before the first one is changed, because a change can rearrange
    // the page while its children are being walked. Controls that appear only as the result of a
    // change are therefore not visited.
    std::vector<CWnd *> controls;
    for (CWnd *child = page->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
      // Tests the control's own visible bit, not whether its parents are shown as well.
      if (child->IsWindowEnabled() && (child->GetStyle() & WS_VISIBLE) && child != Item(sheet, "syRe"))
        controls.push_back(child);
    }
    for (CWnd *control : controls) {
      if (auto *popup = dynamic_cast<CComboBox *>(control)) {
        // A popup with a single item has no other choice and is left alone. Otherwise item 0 goes
        // to 1, and any other state, including no selection at -1, goes to 0.
        if (popup->GetCount() > 1) ui::test::ChooseComboItem(popup, popup->GetCurSel() == 0 ? 1 : 0);
      } else if (auto *edit = dynamic_cast<CEdit *>(control)) {
        Retype(edit, u"changed");
      } else if (auto *box = dynamic_cast<CButton *>(control)) {
        // The low four bits of a button's style hold its kind. Only the two check box kinds are
        // clicked; radio buttons and push buttons stay as they are.
        const UINT kind = box->GetButtonStyle() & 0x0F;
        if (kind == BS_AUTOCHECKBOX || kind == BS_CHECKBOX) ui::test::Click(box);
      }
      // Lets the messages of one change be handled before the next control is touched, as they
      // would be between two actions of a user.
      ui::test::Pump();
    }
  }
};

TEST_F(OptionPagesWalkSimTest, OnlyOKAfterAChangeLeavesEditsToWrite) {
  // The button ID_WIZFINISH stands for OK. The case that leaves edits comes last, so its edits are
  // the ones written to the station after the loop.
  const struct {
    const char *name;
    bool change;
    UINT button;
    bool edits;
  } cases[] = {
      {"OK untouched", false, ID_WIZFINISH, false},
      {"Cancel after changing every control", true, IDCANCEL, false},
      {"OK after changing every control", true, ID_WIZFINISH, true},
  };
  for (const auto &c : cases) {
    for (const char *code : {"woMA", "boMA", "hoMA", "bsRC", "ecMA"}) {
      SCOPED_TRACE(std::string(c.name) + " on " + code);
      // Taken anew for each run, because the edits of an assistant ended with OK stay in the
      // session. Those of woMA are in both snapshots when boMA runs, so they cancel out and only
      // boMA's own edits count.
      const std::map<std::string, KVOwned> before = Edits();
      // The result tells how the sheet was closed, not whether anything changed: OK on an
      // untouched page gives true as well.
      EXPECT_EQ(RunWith(code,
                        [&](MiniAssistant &sheet) {
                          if (c.change) ChangeEverything(sheet);
                          End(sheet, c.button);
                        }),
                c.button == ID_WIZFINISH);
      const std::string changed = Differing(before, Edits());
      EXPECT_EQ(!changed.empty(), c.edits) << changed;
    }
  }
  // The texts typed before OK reach the station.
  ASSERT_EQ(session_->WriteConfiguration(), 0);
  // The station restarts after a write, and the configuration is read again only once it has done
  // so.
  ASSERT_TRUE(station_.WaitForRestarts(1));
  ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
  ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, 3));
  for (const char *code : {"syCt", "syLo", "syDN"}) {
    std::string text;
    // Read in device mode, so the text comes from what the station reported and not from an edit
    // left in the session.
    EXPECT_EQ(session_->GetStringAtPath(code, &text, kModeDevice), 0) << code;
    EXPECT_EQ(text, "changed") << code;
  }
}

// Each table assistant, its first page changed everywhere, Continue where
// it has a second page and that changed too, then Cancel.
TEST_F(OptionPagesWalkSimTest, TableAssistantsCancelledHalfWayChangeNothing) {
  const struct {
    const char *code;
    const char *row;                                              // compact XML; empty for a new entry
    const char *context;                                          // compact XML; empty for none
    std::vector<std::pair<UINT, const char16_t *>> continueWith;  // texts that let the first page go on
  } cases[] = {
      {"DRes", "", "", {}},
      {"DRes",
       "<dict><key>description</key><string>Printer</string><key>type</key><integer>2</integer>"
       "<key>macAddress</key><string>00:11:22:33:44:55</string>"
       "<key>ipv4Address</key><string>10.0.1.20</string></dict>",
       "",
       {}},
      {"fire",
       "",
       "<integer>-1</integer>",
       {{IDC_PORT_MAP_TCP_PUBLIC, u"8080"},
        {IDC_PORT_MAP_PRIVATE_ADDRESS, u"10.0.1.9"},
        {IDC_PORT_MAP_TCP_PRIVATE, u"8080"},
        {IDC_PORT_MAP_UDP_PUBLIC, u""},
        {IDC_PORT_MAP_UDP_PRIVATE, u""}}},
      {"6fwl",
       "<dict><key>description</key><string>Camera</string><key>host</key><string>2001:db8::7</string>"
       "<key>allowAll</key><true/><key>tcpPorts</key><string></string>"
       "<key>udpPorts</key><string></string></dict>",
       "",
       {}},
      {"tACL",
       "<dict><key>macAddress</key><string>00:11:22:33:44:66</string><key>description</key>"
       "<string>Tablet</string><key>wirelessAccessTimes</key><array><string>days=mtwtf--;t=9-17</string>"
       "</array><key>expiryTime</key><integer>-1</integer></dict>",
       "",
       {}},
      {"usrd",
       "<dict><key>name</key><string>bob</string><key>password</key><string>pw</string>"
       "<key>fileSharingAccess</key><integer>1</integer></dict>",
       "<array><dict><key>name</key><string>bob</string></dict></array>",
       {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.code) + (*c.row ? " edited" : " new"));
    // An empty text in the table becomes a null object: no row means a new entry, and no context
    // means none is passed.
    KVOwned row(*c.row ? ParseCompactXML(c.row) : nullptr);
    KVOwned context(*c.context ? ParseCompactXML(c.context) : nullptr);
    // The assistant is handed the row itself, so only a separate deep copy can show afterwards
    // whether the row was altered.
    KVOwned rowBefore(row.get() ? KVCreateDeepCopy(nullptr, row.get()) : nullptr);
    const std::map<std::string, KVOwned> before = Edits();
    std::string pages;
    EXPECT_FALSE(RunWith(
        c.code,
        [&](MiniAssistant &sheet) {
          ChangeEverything(sheet);
          // Has to follow ChangeEverything, which puts "changed" into every edit control, port
          // fields included. The valid ports and address typed here let the first page of the port
          // mapping go on.
          for (const auto &[id, text] : c.continueWith) Retype(sheet.GetActivePage()->GetDlgItem(id), text);
          ui::test::Pump();
          pages = PageCode(sheet);
          CWnd *next = sheet.GetDlgItem(ID_WIZNEXT);
          // A sheet with one page may lack the button, hide it or disable it. In each of these
          // cases the walk stays on the first page and cancels there.
          if (next && (next->GetStyle() & WS_VISIBLE) && next->IsWindowEnabled()) {
            End(sheet, ID_WIZNEXT);
            ui::test::AdvanceClock(10);
            ChangeEverything(sheet);
            pages += " " + PageCode(sheet);
          }
          End(sheet, IDCANCEL);
        },
        row.get(), context.get()));
    // Added after the run because the page codes are known only then. It names the pages reached
    // in the message of a failed check below.
    SCOPED_TRACE(pages);
    if (row.get()) {
      EXPECT_TRUE(KVEqual(row.get(), rowBefore.get())) << CompactXML(row.get());
    }
    EXPECT_EQ(Differing(before, Edits()), "");
  }
}

}  // namespace
