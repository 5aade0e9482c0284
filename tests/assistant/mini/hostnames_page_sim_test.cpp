// The host names assistant (hoMA) on a session read from the simulated
// station: the local host name, the registration fields that Ctrl or
// differing values bring, and the copy Finish makes without them.
#include "assistant/mini/hostnames_page.h"
#include "tests/assistant/mini/option_pages_sim_fixture.h"

namespace {

using four_char_codes::C;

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
      sheet.GetActivePage()->ScreenToClient(&rect);
      EXPECT_GT(texts[".local"].left, rect.right);
      EXPECT_LT(texts[".local"].top, rect.bottom);
      End(sheet, IDCANCEL);
    }));
  }
}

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
    for (const char *code : {"wbRD", "wbRU", "wbRP"}) SetText(code, "");
    if (each.code) SetText(each.code, each.value);
    ui::test::SetKeyState(VK_CONTROL, each.ctrl);
    EXPECT_FALSE(RunWith("hoMA", [&](MiniAssistant &sheet) {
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
  ui::test::SetKeyState(VK_CONTROL, true);
  EXPECT_FALSE(RunWith("hoMA", [&](MiniAssistant &sheet) {
    ui::test::SetKeyState(VK_CONTROL, false);
    ASSERT_TRUE(Checked(sheet, "wbEn"));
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
  EXPECT_EQ(Text("wbRP"), "pass1");
}

TEST_F(HostnamesSimTest, FinishKeepsRegistrationValuesOfTheirOwn) {
  SetText("wbRU", "registrar");
  EXPECT_TRUE(RunWith("hoMA", [&](MiniAssistant &sheet) {
    ASSERT_NE(Item(sheet, "wbRD"), nullptr);
    Retype(Item(sheet, "wbHN"), u"new-attic");
    End(sheet, ID_WIZFINISH);
  }));
  EXPECT_EQ(Text("wbHN"), "new-attic");
  EXPECT_EQ(Text("wbRD"), "");
  EXPECT_EQ(Text("wbRU"), "registrar");
}

TEST_F(HostnamesSimTest, WithoutTheGlobalNameOnlyTheLocalNameShows) {
  ASSERT_EQ(session_->GetHandle()->model->RemoveCapability(C("wTHO")), 0);
  EXPECT_TRUE(RunWith("hoMA", [&](MiniAssistant &sheet) {
    EXPECT_NE(Item(sheet, "syDN"), nullptr);
    for (const char *code : {"wbEn", "wbHN", "wbRD"}) EXPECT_EQ(Item(sheet, code), nullptr) << code;
    End(sheet, ID_WIZFINISH);
  }));
  EXPECT_EQ(Text("wbRD"), "");
}

}  // namespace
