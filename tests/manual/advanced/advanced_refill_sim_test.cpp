// The Advanced section filled again over the tabs it keeps: the tab shown,
// the order and the fill hold across sharing and IPv6 changes, what was
// typed is stored first, and the windows show what new controls show.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "tests/manual/advanced/advanced_sim_fixture.h"
#include "tests/manual/refilled_windows.h"

namespace {

using four_char_codes::C;

// dDsk with one member of that name.
std::string OneMember(const std::string &name) {
  return "<dict><key>.DeskoMembers</key><array><dict><key>name</key><string>" + name +
         "</string><key>password</key><string>pw</string></dict></array><key>diskName</key><string>Attic"
         "</string></dict>";
}

class AdvancedRefillSimTest : public AdvancedSimTest {
 protected:
  // A modem with dial-in on for "dialer", and one Nubimesh member.
  void SetAccounts() {
    SetStation(C("hw01"), "<integer>0</integer>");
    SetStation(C("pdFl"), "<integer>1</integer>");
    SetStation(C("pdUN"), "<string>dialer</string>");
    SetStation(C("pdPW"), "<string>sesame</string>");
    SetStation(C("dDsk"), OneMember("ann"));
  }
  // Every tab's capability and these, the section shown.
  void ShowEvery(std::initializer_list<uint32_t> more = {}) {
    std::vector<uint32_t> features = {C("SySt"), C("ip6N"), C("ip6G"), C("i6NR"),
                                      C("ip6F"), C("ReDI"), C("HrMM")};
    features.insert(features.end(), more);
    Show(features);
  }
  void Refill() {
    sheet_->PopulateAllPages(false);
    ui::test::Pump();
  }
  int32_t Active() {
    auto *active = static_cast<ConfigPage *>(page_->GetSubPageSheet()->GetActivePage());
    return active ? active->pageCode : -1;
  }
  void ExpectEveryTabFilled() {
    for (int32_t code : Tabs()) EXPECT_EQ(page_->GetSubPage(code)->populated, 1) << code;
  }
};

// The tab shown stays shown while it is a tab, else Logging and Statistics;
// every sharing mode in turn from each tab, the IPv6 firewall's too.
TEST_F(AdvancedRefillSimTest, TheTabShownStaysThroughEverySharingMode) {
  for (bool firewall : {false, true}) {
    const int32_t mapping = firewall ? 82 : 81;
    for (int32_t shown : {85, mapping, 80, 83, 84, 86}) {
      SCOPED_TRACE(std::string(firewall ? "FrWl " : "") + "tab " + std::to_string(shown));
      SetIPv6(5, 1, true);
      if (firewall) {
        ShowEvery({C("FrWl")});
      } else {
        ShowEvery();
      }
      ShowTab(page_->GetSubPage(shown));
      ASSERT_EQ(Active(), shown);
      int32_t expected = shown;
      for (int32_t sharing : {1, 0, 3, 2, 1, 2}) {
        SCOPED_TRACE("sharing " + std::to_string(sharing));
        SetInt("bsRM", sharing);
        Refill();
        const bool nat = sharing == 0 || sharing == 2;
        EXPECT_EQ(Tabs(), nat ? (std::vector<int32_t>{85, mapping, 80, 83, 84, 86})
                              : (std::vector<int32_t>{85, 80, 83, 84, 86}));
        if (expected == mapping && !nat) expected = 85;
        EXPECT_EQ(Active(), expected);
        ExpectEveryTabFilled();
      }
      CloseSheet();
    }
  }
}

// The first fill in a sharing mode without NAT shows no mapping tab, and
// the section left alone stores nothing of it; in a NAT mode it does.
TEST_F(AdvancedRefillSimTest, TheFirstFillShowsTheMappingTabOnlyWithNAT) {
  for (bool firewall : {false, true}) {
    for (int32_t sharing : {1, 3, 0, 2}) {
      SCOPED_TRACE(std::string(firewall ? "FrWl " : "") + "sharing " + std::to_string(sharing));
      SetIPv6(5, 1, true);
      Preset({C("SySt")}, [this, sharing] { SetInt("bsRM", sharing); });
      if (firewall) {
        ShowEvery({C("FrWl")});
      } else {
        ShowEvery();
      }
      const bool nat = sharing == 0 || sharing == 2;
      std::vector<int32_t> tabs = {85, 80, 83, 84, 86};
      if (nat) tabs.insert(tabs.begin() + 1, firewall ? 82 : 81);
      EXPECT_EQ(Tabs(), tabs);
      EXPECT_EQ(Active(), 85);
      ExpectEveryTabFilled();
      EXPECT_EQ(page_->MappingPage()->GetSafeHwnd() != nullptr, nat);
      ASSERT_TRUE(page_->Validate(false));
      ASSERT_TRUE(page_->StoreSettings());
      EXPECT_FALSE(session_->HasUnsavedChanges());
      CloseSheet();
    }
  }
}

// Blocking turned off elsewhere takes the IPv6 firewall tab away while it is
// shown: Logging and Statistics is shown.
TEST_F(AdvancedRefillSimTest, TheIPv6FirewallTabShownAndTakenAwayShowsTheFirstTab) {
  SetIPv6(5, 1, true);
  ShowEvery();
  ShowTab(&page_->ipv6FirewallPage);
  SetSession(C("6sfw"), "<false/>");
  Refill();
  EXPECT_EQ(Tabs(), (std::vector<int32_t>{85, 81, 80, 83, 84}));
  EXPECT_EQ(Active(), 85);
}

// The IPv6 tab's mode and blocking changes keep the firewall tab last and
// filled, the IPv6 tab shown.
TEST_F(AdvancedRefillSimTest, IPv6ChangesFromItsTabKeepTheOrderAndTheFill) {
  SetIPv6(5, 1, true);
  ShowEvery();
  ShowTab(&page_->ipv6Page);
  const std::vector<int32_t> with = {85, 81, 80, 83, 84, 86}, without = {85, 81, 80, 83, 84};
  const struct {
    int32_t mode;  // -1: the blocking box clicked
    const std::vector<int32_t> *tabs;
  } steps[] = {{3, &with}, {1, &without}, {5, &with}, {-1, &without}, {-1, &with}, {3, &with}, {0, &without}};
  for (const auto &step : steps) {
    SCOPED_TRACE(step.mode);
    if (step.mode < 0) {
      ASSERT_TRUE(ui::test::Click(Control(page_->ipv6Page, C("6sfw"))));
    } else {
      Choose(page_->ipv6Page, C("6cfg"), step.mode);
    }
    ui::test::Pump();
    EXPECT_EQ(Tabs(), *step.tabs);
    EXPECT_EQ(Active(), 83);
    ExpectEveryTabFilled();
    Refill();
    EXPECT_EQ(Tabs(), *step.tabs);
    EXPECT_EQ(Active(), 83);
    ExpectEveryTabFilled();
  }
}

// An option clicked on the IPv6 firewall tab outlives the IPv6 tab's mode
// change that keeps the firewall tab, and is written.
TEST_F(AdvancedRefillSimTest, AnIPv6FirewallOptionOutlivesAModeChangeThatKeepsItsTab) {
  SetIPv6(5, 1, true);
  SetStation(C("6pmp"), "<false/>");
  ShowEvery({C("6pmp")});
  ShowTab(&page_->ipv6FirewallPage);
  ASSERT_TRUE(ui::test::Click(Control(page_->ipv6FirewallPage, C("6pmp"))));
  ShowTab(&page_->ipv6Page);
  Choose(page_->ipv6Page, C("6cfg"), IPv6SubPage::kModeTunnel);
  ui::test::Pump();
  ASSERT_EQ(Tabs(), (std::vector<int32_t>{85, 81, 80, 83, 84, 86}));
  EXPECT_TRUE(Checked(Control(page_->ipv6FirewallPage, C("6pmp"))));
  ASSERT_TRUE(page_->Validate(false));
  ASSERT_TRUE(page_->StoreSettings());
  WriteAndReadBack();
  EXPECT_EQ(Value(C("6pmp")), "<true/>");
}

// What was typed on a kept tab is stored by the Summary's refill, shown
// after it and written.
TEST_F(AdvancedRefillSimTest, WhatIsTypedOnAKeptTabIsStoredShownAgainAndWritten) {
  struct Case {
    const char *name;
    int32_t tab;
    const char *field;  // a layout name, or null for the code's control
    uint32_t code;
    const char16_t *typed;  // null: the box clicked
    std::string stored;
  };
  const Case cases[] = {
      {"dial-in account", 84, nullptr, C("pdUN"), u"remote", "<string>remote</string>"},
      {"syslog", 85, nullptr, C("slCl"), u"10.0.1.44", "<string>10.0.1.44</string>"},
      {"IPv6 address", 83, nullptr, C("6Wad"), u"2001:db8::9", "<string>2001:db8::9</string>"},
      {"Nubimesh name", 80, "NubimeshAccountName", C("dDsk"), u"bob", OneMember("bob")},
      {"IPv6 firewall option", 86, nullptr, C("6pmp"), nullptr, "<true/>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetIPv6(5, 0, true);
    SetAccounts();
    SetStation(C("6pmp"), "<false/>");
    ShowEvery({C("SysL"), C("6pmp")});
    ConfigPage *tab = page_->GetSubPage(c.tab);
    ShowTab(tab);
    auto field = [&] { return c.field ? tab->layoutManager.FindControl(c.field) : Control(*tab, c.code); };
    ASSERT_NE(field(), nullptr);
    if (c.typed) {
      Retype(field(), c.typed);
    } else {
      ASSERT_TRUE(ui::test::Click(field()));
    }
    ASSERT_NE(sheet_->SelectPage(kPageWendock, kPageWendock), nullptr);
    ui::test::Pump();
    EXPECT_EQ(Value(c.code), c.stored);
    ASSERT_NE(sheet_->SelectPage(kPageAdvanced, -1), nullptr);
    ui::test::Pump();
    EXPECT_EQ(Active(), c.tab);
    if (c.typed) {
      EXPECT_EQ(WindowText(field()), CString(c.typed).ToUtf8());
    } else {
      EXPECT_TRUE(Checked(field()));
    }
    WriteAndReadBack();
    EXPECT_EQ(Value(c.code), c.stored);
    CloseSheet();
  }
}

// Refilled over the windows they kept, the tabs show what new controls show:
// each tab shown, in each IPv6 mode.
TEST_F(AdvancedRefillSimTest, KeptTabsRefilledShowWhatNewControlsShow) {
  for (int mode : {0, 1, 3, 5}) {
    for (int automatic : {0, 1}) {
      SetIPv6(mode, automatic, true);
      SetAccounts();
      ShowEvery();
      for (int32_t shown : Tabs()) {
        SCOPED_TRACE("mode " + std::to_string(mode) + " auto " + std::to_string(automatic) + " tab " +
                     std::to_string(shown));
        ShowTab(page_->GetSubPage(shown));
        ExpectARefillShowsWhatNewControlsShow(sheet_, page_);
        EXPECT_EQ(Active(), shown);
      }
      CloseSheet();
    }
  }
}

}  // namespace
