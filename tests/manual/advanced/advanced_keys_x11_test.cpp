// The Advanced section's editors used with real keys through the X server:
// each page of the port-mapping assistant and the member dialog take the
// keyboard at their first field, so that typed text lands there (a blank
// never presses a button) and Enter ends them with Done or OK; what they
// made reaches the station.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "assistant/mini/mini_assistant.h"
#include "assistant/mini/port_mapping_pages.h"
#include "manual/advanced/edit_nubimesh_member_dialog.h"
#include "tests/manual/advanced/advanced_sim_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_test_dialogs.h"

namespace {

using four_char_codes::C;

// The pages of a mini assistant build again right after they first show.
constexpr uint64_t kSecondBuildMs = 10;

class AdvancedKeysX11Test : public AdvancedSimTest {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test runs it under Xvfb)";
    AdvancedSimTest::SetUp();
    ASSERT_TRUE(input_.Ok()) << "no XTest extension";
  }
  // The section shown in its window, which has the X server's keyboard as
  // the user's window has when the user clicks a button in it.
  void ShowWithTheKeyboard(std::initializer_list<uint32_t> features) {
    Show(features);
    const uintptr_t window = ui::test::NativeWindowId(&host_);
    ASSERT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == window; }))
        << "the sheet's window never got the keyboard";
  }
  static std::string TextOf(CWnd *window) { return WindowText(window); }
  static bool Typed(CWnd *field, const char *text) {
    return WaitForWindowSystem([&] { return TextOf(field) == text; });
  }

  XTestInput input_;
};

TEST_F(AdvancedKeysX11Test, ADescriptionTypedOnThePortMappingsSecondPageAndEnterAddIt) {
  SetStation(C("fire"), "<dict><key>entries</key><array/></dict>");
  ShowWithTheKeyboard({C("SySt"), C("FrWl")});
  FirewallSubPage &firewall = page_->firewallPage;
  ShowTab(&firewall);
  std::string focusedAtFirst, typed;
  OnNextModalWithKeyboard(input_, [&](CDialog *open) {
    auto *sheet = dynamic_cast<MiniAssistant *>(static_cast<CWnd *>(open));
    ASSERT_NE(sheet, nullptr);
    ui::test::AdvanceClock(kSecondBuildMs);
    CPropertyPage *service = sheet->GetActivePage();
    const struct {
      UINT id;
      const char16_t *text;
    } ports[] = {{IDC_PORT_MAP_TCP_PUBLIC, u"22"}, {IDC_PORT_MAP_PRIVATE_ADDRESS, u"10.0.1.9"},
                 {IDC_PORT_MAP_TCP_PRIVATE, u"22"}};
    for (const auto &port : ports) service->GetDlgItem(port.id)->SetWindowText(port.text);
    ui::test::Pump();
    // Continue, clicked with the mouse.
    ClickMiddleOf(input_, sheet->GetDlgItem(ID_WIZNEXT));
    ASSERT_TRUE(WaitForWindowSystem([&] { return sheet->GetActivePage() != service; })) << "Continue did not go on";
    ui::test::AdvanceClock(kSecondBuildMs);
    CPropertyPage *description = sheet->GetActivePage();
    CWnd *field = description->GetDlgItem(IDC_PORT_MAP_DESCRIPTION);
    ASSERT_NE(field, nullptr);
    WaitForWindowSystem([&] { return CWnd::GetFocus() == field; });
    focusedAtFirst = CWnd::GetFocus() == field ? "description" : TextOf(CWnd::GetFocus());
    input_.Type(u"SSH box");
    Typed(field, "SSH box");
    typed = TextOf(field);
    EXPECT_EQ(sheet->GetActivePage(), description) << "the typing pressed a button";
    for (int round = 0; round < 20; ++round) ui::test::Pump();
    EXPECT_TRUE(ui::test::ScreenScreenshot(ScreenshotFile("manual-advanced-port-mapping-description-keys.png")));
    // The section behind the assistant, as its window draws it meanwhile.
    EXPECT_TRUE(ui::test::Screenshot(&host_, ScreenshotFile("manual-advanced-behind-port-mapping-assistant.png")));
    input_.Key(XK_Return);
  });
  ui::test::Click(firewall.layoutManager.FindAddButton(C("fire")));
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(focusedAtFirst, "description");
  EXPECT_EQ(typed, "SSH box");
  WriteAndReadBack();
  EXPECT_NE(Value(C("fire")).find("<key>description</key><string>SSH box</string>"), std::string::npos)
      << Value(C("fire"));
}

TEST_F(AdvancedKeysX11Test, AMemberTypedIntoTheMemberDialogAndEnterAddIt) {
  SetStation(C("dDsk"), "<dict><key>.DeskoMembers</key><array/></dict>");
  ShowWithTheKeyboard({C("SySt"), C("HrMM"), C("HrMU")});
  NubimeshSubPage &members = page_->nubimeshPage;
  ShowTab(&members);
  std::string focusedAtFirst, name;
  OnNextModalWithKeyboard(input_, [&](CDialog *open) {
    CWnd *field = open->GetDlgItem(IDC_MEMBER_NAME);
    ASSERT_NE(field, nullptr);
    WaitForWindowSystem([&] { return CWnd::GetFocus() == field; });
    focusedAtFirst = CWnd::GetFocus() == field ? "name" : TextOf(CWnd::GetFocus());
    input_.Type(u"cy\tpw2");
    Typed(open->GetDlgItem(IDC_MEMBER_PASSWORD), "pw2");
    name = TextOf(field);
    for (int round = 0; round < 20; ++round) ui::test::Pump();
    EXPECT_TRUE(ui::test::ScreenScreenshot(ScreenshotFile("manual-advanced-nubimesh-member-keys.png")));
    input_.Key(XK_Return);
  });
  ui::test::Click(members.GetDlgItem(29040));
  EXPECT_EQ(ui::test::PendingModalHandlers(), 0u);
  EXPECT_EQ(focusedAtFirst, "name");
  EXPECT_EQ(name, "cy");
  EXPECT_EQ(Rows(members.List()), (std::vector<std::string>{"cy"}));
  WriteAndReadBack();
  EXPECT_NE(Value(C("dDsk")).find("<string>cy</string><key>password</key><string>pw2</string>"),
            std::string::npos)
      << Value(C("dDsk"));
}

}  // namespace
