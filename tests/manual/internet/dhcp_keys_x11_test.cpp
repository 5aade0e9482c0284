// The DHCP tab used with real keys and clicks through the X server: leaving
// a host number of the range fills the pages again, which makes the tab's
// controls anew; the field the user clicked next keeps the keyboard, so a
// lease typed there reaches the station.
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/layout/layout_compound_ids.h"
#include "manual/internet/dhcp_options_sub_page.h"
#include "tests/manual/internet/internet_sim_fixture.h"
#include "tests/support/x_test_dialogs.h"

namespace {

using four_char_codes::C;

constexpr UINT kLeaseUnitPopup = 28784;

class DHCPKeysX11Test : public InternetSimTest {
 protected:
  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (scripts/test runs it under Xvfb)";
    InternetSimTest::SetUp();
    ASSERT_TRUE(input_.Ok()) << "no XTest extension";
  }
  DHCPOptionsSubPage &Page() { return page_->dhcpPage; }
  // The DHCP tab (sharing mode 0) in its window, which has the X server's
  // keyboard.
  void ShowDHCPWithTheKeyboard() {
    Show({C("SySt"), C("GstN"), C("NDeH"), C("DRes")});
    SetInts({{"bsRM", 0}});
    ShowTab(&Page());
    const uintptr_t window = ui::test::NativeWindowId(&host_);
    ASSERT_TRUE(WaitForWindowSystem([&] { return input_.FocusWindow() == window; }))
        << "the sheet's window never got the keyboard";
  }
  // A click into the field, then what it holds replaced by text.
  void ClickAndType(CWnd *field, const char16_t *text) {
    ClickMiddleOf(input_, field);
    input_.Key(XK_End);
    input_.Key(XK_Home, true);
    ASSERT_TRUE(input_.Type(text));
  }
  CWnd *Field(uint32_t code) { return Control(Page(), code); }
  // The seconds of one lease unit as the popup shows it.
  uint32_t LeaseUnit() {
    auto *unit = dynamic_cast<CComboBox *>(Page().GetDlgItem(kLeaseUnitPopup));
    return unit && unit->GetCurSel() >= 0 ? static_cast<uint32_t>(unit->GetItemData(unit->GetCurSel())) : 0;
  }

  XTestInput input_;
};

TEST_F(DHCPKeysX11Test, ALeaseTypedAfterAHostNumberOfTheRangeReachesTheStation) {
  const struct {
    const char *name;
    uint32_t hostField;  // the field's id
    const char16_t *host;
    const char *code;
    const char *address;
    const char16_t *lease;
    const char *leaseShown;
  } cases[] = {
      {"beginning", kDHCPHostId, u"20", "dhBg", "10.0.1.20", u"5", "5"},
      {"ending", C("dhEn"), u"150", "dhEn", "10.0.1.150", u"9", "9"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    if (sheet_) CloseSheet();
    ASSERT_NO_FATAL_FAILURE(ShowDHCPWithTheKeyboard());
    CWnd *host = Page().GetDlgItem(c.hostField);
    ASSERT_NE(host, nullptr);
    ASSERT_NO_FATAL_FAILURE(ClickAndType(host, c.host));
    ASSERT_TRUE(WaitForWindowSystem([&] { return WindowText(Page().GetDlgItem(c.hostField)) == CString(c.host).ToUtf8(); }));
    // The click on the lease leaves the host number: the pages fill again.
    ClickMiddleOf(input_, Field(C("dhLe")));
    ASSERT_TRUE(WaitForWindowSystem([&] { return Text(c.code) == c.address; })) << Text(c.code);
    input_.Key(XK_End);
    input_.Key(XK_Home, true);
    ASSERT_TRUE(input_.Type(c.lease));
    EXPECT_TRUE(WaitForWindowSystem([&] { return WindowText(Field(C("dhLe"))) == c.leaseShown; }))
        << "the lease field shows \"" << WindowText(Field(C("dhLe"))) << "\"; the keyboard is in "
        << WindowText(CWnd::GetFocus());
    const uint32_t unit = LeaseUnit();
    ASSERT_GT(unit, 0u);
    // Update commits the pages, then writes.
    ASSERT_TRUE(sheet_->CommitAllPages());
    ASSERT_NO_FATAL_FAILURE(WriteAndReadBack());
    EXPECT_EQ(Int("dhLe"), static_cast<int32_t>(std::stoul(c.leaseShown) * unit));
    EXPECT_EQ(Text(c.code), c.address);
  }
}

}  // namespace
