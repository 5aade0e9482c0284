// The host names assistant (hoMA) on a session read from the simulated
// station: the local host name, the registration fields that Ctrl or
// differing values bring, and the copy Finish makes without them.
#include <string>
#include <utility>

#include "assistant/mini/hostnames_page.h"
#include "tests/assistant/mini/option_pages_sim_fixture.h"

namespace {

using four_char_codes::C;

// The tests start from a station with the global host name on, its host, user and password filled
// in and the three registration values empty. Each test changes some of these, opens hoMA through
// RunWith, works the fields and ends with Cancel or Finish. Most then look at the session alone;
// one also writes to the simulated station and reads the result back. The wbR* values are the
// centre of it: whether their fields appear decides whether Finish fills them from the wbH*
// fields.
class HostnamesSimTest : public OptionPagesSimTest {
 protected:
  void SetUp() override {
    OptionPagesSimTest::SetUp();
    AddCapability("wTHO");
    SetBool("wbEn", true);
    SetText("wbHN", "home.example.net");
    SetText("wbHU", "ada");
    SetText("wbHP", "pass1");
    SetText("wbRD", "");
    SetText("wbRU", "");
    SetText("wbRP", "");
  }
  void SetBool(const char *code, bool flag) { ASSERT_EQ(session_->SetBool(CodeOf(code), flag), 0) << code; }
};

TEST_F(HostnamesSimTest, TheLocalNameIsMadeFromTheStationsNameWhenItHasNone) {
  struct {
    const char *localName;
    const char *expected;
  } cases[] = {
      {"attic-station", "attic-station"},
      {"", nullptr},  // made from syNm
  };
  for (const auto &each : cases) {
    SCOPED_TRACE(each.localName);
    SetText("syDN", each.localName);
    SetText("syNm", "Attic Station");
    // The expected name comes from the session's own MakeHostName, so the test checks that the
    // page uses that name, not how it is formed.
    std::string made;
    ASSERT_EQ(session_->MakeHostName("Attic Station", &made), 0);
    ASSERT_FALSE(made.empty());
    EXPECT_FALSE(RunWith("hoMA", [&](MiniAssistant &sheet) {
      EXPECT_EQ(TextOf(&sheet), "Hostname");
      CWnd *field = Item(sheet, "syDN");
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(TextOf(field), each.expected ? each.expected : made);
      auto texts = Texts(sheet.GetActivePage());
      ASSERT_EQ(texts.count(".local"), 1u);
      CRect rect;
      field->GetWindowRect(&rect);
      // The label rectangles from Texts are compared with the field's, so the field's screen
      // rectangle is moved into the page's coordinates first.
      sheet.GetActivePage()->ScreenToClient(&rect);
      EXPECT_GT(texts[".local"].left, rect.right);
      // Together with the check above: the suffix stands to the right of the field and starts
      // above its bottom edge, so it is not on a line below.
      EXPECT_LT(texts[".local"].top, rect.bottom);
      End(sheet, IDCANCEL);
    }));
  }
}

// A registration value counts as its own only if it is set and differs from its host counterpart:
// wbRD "home.example.net" equals wbHN and stays hidden, "other.example.net" does not. One such
// value brings all three fields.
TEST_F(HostnamesSimTest, RegistrationFieldsShowWithCtrlOrValuesOfTheirOwn) {
  struct {
    const char *name;
    bool ctrl;
    const char *code;  // a registration value set, or null
    const char *value;
    bool shown;
  } cases[] = {
      {"nothing", false, nullptr, nullptr, false},
      {"Ctrl", true, nullptr, nullptr, true},
      {"Ctrl with equal values", true, "wbRD", "home.example.net", true},
      {"equal domain", false, "wbRD", "home.example.net", false},
      {"own domain", false, "wbRD", "other.example.net", true},
      {"own user", false, "wbRU", "grace", true},
      {"own password", false, "wbRP", "pass2", true},
  };
  for (const auto &each : cases) {
    SCOPED_TRACE(each.name);
    // Clears what the case before stored; a leftover wbRD would bring the fields in the own user
    // case by itself.
    for (const char *code : {"wbRD", "wbRU", "wbRP"}) SetText(code, "");
    if (each.code) SetText(each.code, each.value);
    ui::test::SetKeyState(VK_CONTROL, each.ctrl);
    EXPECT_FALSE(RunWith("hoMA", [&](MiniAssistant &sheet) {
      // The key matters only while the page is being built. It is released here so that it does
      // not affect later input or the next case.
      ui::test::SetKeyState(VK_CONTROL, false);
      for (const char *code : {"wbEn", "wbHN", "wbHU", "wbHP"}) EXPECT_NE(Item(sheet, code), nullptr) << code;
      for (const char *code : {"wbRD", "wbRU", "wbRP"})
        EXPECT_EQ(Item(sheet, code) != nullptr, each.shown) << code;
      if (each.ctrl && !each.code) Shot(&sheet, "mini_hostnames_page.png");
      End(sheet, IDCANCEL);
    }));
  }
}

TEST_F(HostnamesSimTest, TheGlobalNameBoxSwitchesItsFields) {
  // Ctrl brings the registration fields despite their empty values, so that the box can be checked
  // against all six fields.
  ui::test::SetKeyState(VK_CONTROL, true);
  EXPECT_FALSE(RunWith("hoMA", [&](MiniAssistant &sheet) {
    ui::test::SetKeyState(VK_CONTROL, false);
    ASSERT_TRUE(Checked(sheet, "wbEn"));
    // The box starts checked and each pass clicks it once, so the first click disables the fields
    // and the second enables them again.
    for (bool enabled : {false, true}) {
      Click(sheet, "wbEn");
      for (const char *code : {"wbHN", "wbHU", "wbHP", "wbRD", "wbRU", "wbRP"})
        EXPECT_EQ(IsEnabled(Item(sheet, code)), enabled) << code;
    }
    End(sheet, IDCANCEL);
  }));
}

TEST_F(HostnamesSimTest, FinishCopiesTheHostFieldsWithoutTheRegistrationFields) {
  EXPECT_TRUE(RunWith("hoMA", [&](MiniAssistant &sheet) {
    // Confirms that the registration fields are absent, the condition under which Finish copies
    // the host values.
    ASSERT_EQ(Item(sheet, "wbRD"), nullptr);
    Retype(Item(sheet, "syDN"), u"attic");
    // The host field takes a host label: letters, digits and '-'.
    Retype(Item(sheet, "wbHN"), u"new-attic");
    Retype(Item(sheet, "wbHU"), u"grace");
    End(sheet, ID_WIZFINISH);
  }));
  EXPECT_EQ(Text("syDN"), "attic");
  EXPECT_EQ(Text("wbHN"), "new-attic");
  EXPECT_EQ(Text("wbRD"), "new-attic");
  EXPECT_EQ(Text("wbRU"), "grace");
  // The password was not retyped, so the copy takes the whole host group and not just the edited
  // fields.
  EXPECT_EQ(Text("wbRP"), "pass1");
}

TEST_F(HostnamesSimTest, FinishKeepsRegistrationValuesOfTheirOwn) {
  // Differs from the host user "ada", so the registration fields appear and Finish must leave
  // their values to the user.
  SetText("wbRU", "registrar");
  EXPECT_TRUE(RunWith("hoMA", [&](MiniAssistant &sheet) {
    ASSERT_NE(Item(sheet, "wbRD"), nullptr);
    Retype(Item(sheet, "wbHN"), u"new-attic");
    End(sheet, ID_WIZFINISH);
  }));
  EXPECT_EQ(Text("wbHN"), "new-attic");
  // Stays empty although wbHN changed: with the fields on the page nothing is copied, not even
  // into a blank one.
  EXPECT_EQ(Text("wbRD"), "");
  EXPECT_EQ(Text("wbRU"), "registrar");
}

// The station holds a global host name with empty registration values; what
// the user changes on the page, Finish, written and read back: the
// registration values follow the host values when the user turned the
// global name on or changed a host field, and stay as the station holds them
// otherwise.
TEST_F(HostnamesSimTest, WhatTheUserChangesReachesTheStation) {
  // Turning the global name on copies the old host values, so wbRD becomes "home.example.net";
  // retyping wbHN copies the new one, "new-attic". Changing syDN alone, or nothing, leaves wbRD
  // and wbRU empty.
  struct {
    const char *name;
    bool enabled;          // wbEn as the station holds it
    const char *clicked;   // a box the user clicks, or null
    const char *field;     // a field the user retypes, or null
    const char16_t *typed;
    const char *domainName;  // syDN then held
    const char *registered;  // wbRD then held
    const char *registeredUser;
  } cases[] = {
      {"global name turned on", false, "wbEn", nullptr, nullptr, "attic", "home.example.net", "ada"},
      {"host name changed", true, nullptr, "wbHN", u"new-attic", "attic", "new-attic", "ada"},
      {"local name changed", true, nullptr, "syDN", u"loft", "loft", "", ""},
      {"untouched", true, nullptr, nullptr, nullptr, "attic", "", ""},
  };
  // The feature list is the four-character codes joined without separators, 16 bytes for these
  // four. It includes wTHO so that the station itself reports the global host name when read.
  std::string features;
  for (const char *code : {"RsIN", "afup", "SySt", "wTHO"}) features += code;
  KVOwned feat(KVDataCreate(nullptr, reinterpret_cast<const uint8_t *>(features.data()),
                            static_cast<int32_t>(features.size())));
  ASSERT_EQ(station_.SetProperty(C("feat"), feat.get()), 0);
  // The station holds the values, not the session's edits.
  ASSERT_EQ(session_->DiscardChanges(), 0);
  // Both counters are running totals over all cases. Starting at 1 makes the first readAgain wait
  // for the second read message, not for one that has already arrived.
  size_t reads = 1;
  size_t restarts = 0;
  const auto readAgain = [&] {
    ASSERT_EQ(session_->ReadConfigurationAsync(sink_->hwnd(), nullptr, nullptr), 0);
    ASSERT_TRUE(sink_->WaitFor(WM_WD_CONFIG_READ_DONE, ++reads));
  };
  for (const auto &each : cases) {
    SCOPED_TRACE(each.name);
    ASSERT_EQ(station_.SetProperty(C("wbEn"), each.enabled ? kKVBooleanTrue : kKVBooleanFalse), 0);
    // Earlier cases have written to the station, so every text is put back before the next one.
    for (auto [code, text] : {std::pair{"syDN", "attic"}, std::pair{"wbHN", "home.example.net"},
                              std::pair{"wbHU", "ada"}, std::pair{"wbHP", "pass1"}, std::pair{"wbRD", ""},
                              std::pair{"wbRU", ""}, std::pair{"wbRP", ""}}) {
      KVOwned value(KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8));
      ASSERT_EQ(station_.SetProperty(CodeOf(code), value.get()), 0) << code;
    }
    // An ASSERT inside the lambda leaves only the lambda; this wrapper makes its failure end the
    // test too.
    ASSERT_NO_FATAL_FAILURE(readAgain());
    // Any unsaved change found after the run must then come from the page.
    ASSERT_FALSE(session_->HasUnsavedChanges());
    EXPECT_TRUE(RunWith("hoMA", [&](MiniAssistant &sheet) {
      ASSERT_EQ(Item(sheet, "wbRD"), nullptr);
      if (each.clicked) Click(sheet, each.clicked);
      if (each.field) Retype(Item(sheet, each.field), each.typed);
      End(sheet, ID_WIZFINISH);
    }));
    // A restart is awaited only after a write, so restarts must not rise for a run that changed
    // nothing.
    if (session_->HasUnsavedChanges()) {
      ASSERT_EQ(session_->WriteConfiguration(), 0);
      ASSERT_TRUE(station_.WaitForRestarts(++restarts));
    }
    // The checks below use kModeDevice, so the session has to be read again to hold what the
    // station kept.
    ASSERT_NO_FATAL_FAILURE(readAgain());
    std::string held;
    EXPECT_EQ(session_->GetStringAtPath("syDN", &held, kModeDevice), 0);
    EXPECT_EQ(held, each.domainName);
    EXPECT_EQ(session_->GetStringAtPath("wbRD", &held, kModeDevice), 0);
    EXPECT_EQ(held, each.registered);
    EXPECT_EQ(session_->GetStringAtPath("wbRU", &held, kModeDevice), 0);
    EXPECT_EQ(held, each.registeredUser);
  }
}

TEST_F(HostnamesSimTest, WithoutTheGlobalNameOnlyTheLocalNameShows) {
  // SetUp added this capability; without it the page has no wb fields.
  ASSERT_EQ(session_->GetHandle()->model->RemoveCapability(C("wTHO")), 0);
  EXPECT_TRUE(RunWith("hoMA", [&](MiniAssistant &sheet) {
    EXPECT_NE(Item(sheet, "syDN"), nullptr);
    for (const char *code : {"wbEn", "wbHN", "wbRD"}) EXPECT_EQ(Item(sheet, code), nullptr) << code;
    End(sheet, ID_WIZFINISH);
  }));
  // wbHN still holds "home.example.net" from SetUp, but Finish must not copy it when the page
  // shows no global name.
  EXPECT_EQ(Text("wbRD"), "");
}

}  // namespace
