// The guest network page on stations read from the simulated station: a
// new station's defaults, the guest box stored at once and the controls it
// governs, the password pair by security, the bandwidth controls, and what
// Next refuses (alert, page and text kept, field focused, nothing written).
#include "app/display/owned_names.h"
#include "app/layout/layout_compound_ids.h"
#include "app/strings/shared_resource_wrangler.h"
#include "assistant/pages/guest_network_page.h"
#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"
#include "tests/assistant/pages/assistant_pages_fixture.h"

namespace {

using four_char_codes::C;

// These are values stored under bsGS. With this one the page hides both password fields and Next
// leaves out the password checks.
constexpr int32_t kSecurityNone = 1;
constexpr int32_t kSecurityWPAPersonal = 5;
constexpr int32_t kSecurityWPA2Personal = 7;

class GuestNetworkPageTest : public AssistantPagesTest {
 protected:
  // A station with a guest network, and bandwidth shaping when asked.
  void ServeGuest(bool bandwidth, bool unconfigured = false) {
    Serve(kSimProductSRP, [bandwidth, unconfigured](SimStation &sim) {
      if (bandwidth) {
        SetCapabilities(sim, {"RsIN", "afup", "SySt", "GstN", "bwSh"});
      } else {
        SetCapabilities(sim, {"RsIN", "afup", "SySt", "GstN"});
      }
      if (unconfigured) SetNumber(sim, "syFl", kUnconfiguredFlag);
    });
  }
  // The page's controls use the number of their four-character code as their ID. The result is
  // null if the page did not create the control, which is how tests check that bsBW is absent.
  CWnd *Guest(CWnd *page, const char *code) { return page->GetDlgItem(CodeOf(code)); }
  // Reads the session's value and not the tick on the page, so it shows whether a click was stored
  // without waiting for Next.
  bool GuestEnabled() {
    bool enabled = false;
    EXPECT_EQ(session().GetBoolAtPath(GuestPath("bsGE").c_str(), enabled), 0);
    return enabled;
  }
  int32_t GuestInt(const char *code) {
    int32_t value = -1;
    EXPECT_EQ(session().GetIntAtPath(GuestPath(code).c_str(), &value), 0) << code;
    return value;
  }
  std::string GuestText(const char *code) {
    std::string text;
    EXPECT_EQ(session().GetStringAtPath(GuestPath(code).c_str(), &text), 0) << code;
    return text;
  }
  // The second password field has no code of its own and is looked up through the code of the
  // password it repeats.
  static CWnd *Verify(AssistantGuestNetworkPage *page) { return page->layout.FindVerifyField(C("bsGP")); }
};

// The defaults are proposed only to a station that is not yet set up, hence the assertion on the
// session first. Nothing is pressed before the checks, so opening the page must itself store the
// guest network as on, with WPA2 Personal.
TEST_F(GuestNetworkPageTest, ANewStationOpensWithTheUsersGuestNetwork) {
  ServeGuest(true, true);
  ASSERT_TRUE(session().IsUnconfigured());
  auto *page = Show<AssistantGuestNetworkPage>("GstN");
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(Ticked(Guest(page, "bsGE")));
  EXPECT_TRUE(GuestEnabled());
  EXPECT_EQ(GuestInt("bsGS"), kSecurityWPA2Personal);
  const CString plain = LocalizedText(kGuestNetworkTable, "GuestNetworkNameDefault");
  CString owned;
  MakeUserOwnedName(plain, &owned, 32);
  const std::string name = TextOf(Guest(page, "bsGN"));
  // The expected name is built the way the page should build it. MakeUserOwnedName can leave its
  // result empty, and then the plain default stands, so the test does not depend on the user
  // account it runs under.
  EXPECT_EQ(name, (owned.IsEmpty() ? plain : owned).ToUtf8());
  EXPECT_NE(name.find("Guest Network"), std::string::npos);
  // WPA/WPA2 Personal is not offered.
  const std::vector<int32_t> choices = Choices(Guest(page, "bsGS"));
  EXPECT_EQ(std::count(choices.begin(), choices.end(), kSecurityWPAPersonal), 0);
  EXPECT_EQ(std::count(choices.begin(), choices.end(), kSecurityWPA2Personal), 1);
  // The bandwidth controls, enabled with both boxes ticked.
  EXPECT_TRUE(Shown(Guest(page, "bsBW")));
  ASSERT_NE(page->GetDlgItem(kInternetSpeedPopupId), nullptr);
  Shot("assistant_guest_network_bandwidth.png");
}

TEST_F(GuestNetworkPageTest, UntickingStoresAtOnceAndDisablesTheRest) {
  ServeGuest(true);
  ASSERT_EQ(session().SetBoolAtPath(GuestPath("bsGE").c_str(), true), 0);
  auto *page = Show<AssistantGuestNetworkPage>("GstN");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Ticked(Guest(page, "bsGE")));
  // The box may open either way, so it is pressed only when it is not ticked. The speed popup is
  // then enabled, and its being disabled below can be put down to the guest box.
  if (!Ticked(Guest(page, "bsBW"))) Press(Guest(page, "bsBW"));
  EXPECT_TRUE(Enabled(page->GetDlgItem(kInternetSpeedPopupId)));
  Press(Guest(page, "bsGE"));
  EXPECT_FALSE(GuestEnabled());
  for (const char *code : {"bsGN", "bsGS", "bsGP", "bsBW"}) EXPECT_FALSE(Enabled(Guest(page, code))) << code;
  EXPECT_FALSE(Enabled(Verify(page)));
  EXPECT_FALSE(Enabled(page->GetDlgItem(kInternetSpeedPopupId)));
  // The label beside the popup is a control of its own and has to be disabled along with it.
  EXPECT_FALSE(Enabled(page->layout.FindCompanion("InternetConnectionSpeed", ".Label")));
  Shot("assistant_guest_network_off.png");
  // Next stores nothing more, even with an empty name.
  Retype(Guest(page, "bsGN"), u"");
  // Taken after the box was unticked, since that edit is already stored. The comparison after Next
  // then covers only what Next itself writes.
  session().SaveEditsSnapshot();
  EXPECT_EQ(Next(page), "SWan");
  EXPECT_FALSE(session().EditsChangedSinceSnapshot());
  // Ticked again: stored at once, the controls back.
  Press(Guest(page, "bsGE"));
  EXPECT_TRUE(GuestEnabled());
  EXPECT_TRUE(Enabled(Guest(page, "bsGN")));
  EXPECT_TRUE(Enabled(page->GetDlgItem(kInternetSpeedPopupId)));
  // The bandwidth box alone governs the speed.
  Press(Guest(page, "bsBW"));
  // The press unticks the bandwidth box while the guest box stays ticked, so the speed is disabled
  // although the guest network is on.
  EXPECT_FALSE(Enabled(page->GetDlgItem(kInternetSpeedPopupId)));
}

TEST_F(GuestNetworkPageTest, OpenSecurityHidesThePasswordAndSkipsItsChecks) {
  ServeGuest(false);
  ASSERT_EQ(session().SetBoolAtPath(GuestPath("bsGE").c_str(), true), 0);
  auto *page = Show<AssistantGuestNetworkPage>("GstN");
  ASSERT_NE(page, nullptr);
  // Without the bwSh capability the control is not created at all, so the lookup gives null and
  // not a hidden window.
  EXPECT_EQ(Guest(page, "bsBW"), nullptr);
  Choose(Guest(page, "bsGS"), kSecurityNone);
  EXPECT_FALSE(Shown(Guest(page, "bsGP")));
  EXPECT_FALSE(Shown(Verify(page)));
  Retype(Guest(page, "bsGN"), u"Visitors");
  // Five characters would be too few for a secured network, whose minimum is 8. With open security
  // the hidden field is not checked, so Next goes on.
  Retype(Guest(page, "bsGP"), u"short");
  EXPECT_EQ(Next(page), "SWan");
  EXPECT_EQ(GuestText("bsGN"), "Visitors");
  EXPECT_EQ(GuestInt("bsGS"), kSecurityNone);
  Choose(Guest(page, "bsGS"), kSecurityWPA2Personal);
  EXPECT_TRUE(Shown(Guest(page, "bsGP")));
  EXPECT_TRUE(Shown(Verify(page)));
  Shot("assistant_guest_network.png");
}

TEST_F(GuestNetworkPageTest, NextRefusesWithoutWritingAnything) {
  // A null title or message means that the case does not compare that part of the alert; the
  // number of alerts and the focused field are checked in every case.
  struct Case {
    const char *name;
    const char16_t *guestName;
    const char16_t *password;
    const char16_t *verify;
    const char *focused;
    const char *title;
    const char *message;
  };
  // Each case breaks one rule only, so the alert can have only one cause. The empty name comes
  // with a valid matching pair, the mismatched passwords are both 12 characters long, and
  // "mellowy" matches its repeat but has 7 characters, one short of the minimum.
  const Case cases[] = {
      {"empty name", u"", u"mellowyellow", u"mellowyellow", "bsGN", nullptr,
       "A wireless network name is required to continue."},
      {"mismatched password", u"Visitors", u"mellowyellow", u"mellowfellow", "bsGP", nullptr, nullptr},
      {"seven characters", u"Visitors", u"mellowy", u"mellowy", "bsGP", "Password Error",
       "Enter a Wireless Password between 8 and 63 characters."},
  };
  ServeGuest(false);
  ASSERT_EQ(session().SetBoolAtPath(GuestPath("bsGE").c_str(), true), 0);
  ASSERT_EQ(session().SetIntAtPath(GuestPath("bsGS").c_str(), kSecurityWPA2Personal), 0);
  // A known name in the session makes an unwanted write visible, since none of the cases types
  // "Before".
  ASSERT_EQ(session().SetStringAtPath(GuestPath("bsGN").c_str(), "Before"), 0);
  auto *page = Show<AssistantGuestNetworkPage>("GstN");
  ASSERT_NE(page, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // All three fields are retyped in every round, because a refusal leaves the previous case's
    // texts in them.
    Retype(Guest(page, "bsGN"), c.guestName);
    Retype(Guest(page, "bsGP"), c.password);
    Retype(Verify(page), c.verify);
    // Taken after the typing and before Next, so the comparison below shows whether the refused
    // Next wrote anything.
    session().SaveEditsSnapshot();
    ShownAlert alert;
    // Queued before Next because the alert appears within that call.
    AnswerAlert(&alert);
    EXPECT_EQ(Next(page), "refused");
    EXPECT_EQ(alert.count, 1);
    if (c.title) {
      EXPECT_EQ(alert.title, c.title);
    }
    if (c.message) {
      EXPECT_EQ(alert.message, c.message);
    }
    EXPECT_TRUE(Focused(Guest(page, c.focused)));
    EXPECT_EQ(TextOf(Guest(page, "bsGN")), CString(c.guestName).ToUtf8());
    EXPECT_EQ(TextOf(Guest(page, "bsGP")), CString(c.password).ToUtf8());
    EXPECT_FALSE(session().EditsChangedSinceSnapshot());
    // Two of the cases type the valid name "Visitors" and fail on the password. The old name must
    // still be there, so every check has to come before the first write.
    EXPECT_EQ(GuestText("bsGN"), "Before");
  }
  // Correct input on the same page must now be accepted, which shows that the refusals left it
  // usable.
  Retype(Guest(page, "bsGN"), u"Visitors");
  Retype(Guest(page, "bsGP"), u"mellowyellow");
  Retype(Verify(page), u"mellowyellow");
  EXPECT_EQ(Next(page), "SWan");
  EXPECT_EQ(GuestText("bsGN"), "Visitors");
  EXPECT_EQ(GuestText("bsGP"), "mellowyellow");
}

struct GuestWrittenCase {
  const char *name;
  bool enabled;
  int32_t security;
  bool limited;  // the bandwidth box ticked, the Basic speed chosen
};

class GuestWrittenTest : public GuestNetworkPageTest, public testing::WithParamInterface<GuestWrittenCase> {};

// The guest network as Next leaves it, written and read back from the
// station; a network turned off keeps its name and password.
TEST_P(GuestWrittenTest, TheGuestNetworkReachesTheStation) {
  const GuestWrittenCase &c = GetParam();
  // The guest network lives in the radio list: a station that has one.
  Serve(kSimProductSRP, [](SimStation &sim) {
    ASSERT_TRUE(SimProfile_AddDualBand(&sim));
    SetCapabilities(sim, {"RsIN", "afup", "SySt", "GstN", "bwSh", "wiPL"});
  });
  // The network to be turned off is first written to the station and read back, so the page opens
  // on a reported setting and not on a pending edit.
  if (!c.enabled) {
    // The station's guest network on, to be turned off.
    ASSERT_EQ(session().SetBoolAtPath(GuestPath("bsGE").c_str(), true), 0);
    ASSERT_EQ(session().SetStringAtPath(GuestPath("bsGN").c_str(), "Visitors"), 0);
    WriteAndReadBack();
  }
  auto *page = Show<AssistantGuestNetworkPage>("GstN");
  ASSERT_NE(page, nullptr);
  // The box must open in the opposite state to the one wanted, because the single press in either
  // branch below then brings it to the right one.
  ASSERT_EQ(Ticked(Guest(page, "bsGE")), !c.enabled);
  if (c.enabled) {
    // Ticking comes first, since the other guest controls are disabled while the box is clear.
    Press(Guest(page, "bsGE"));
    Retype(Guest(page, "bsGN"), u"Visitors");
    Choose(Guest(page, "bsGS"), c.security);
    // Lets the page react to the new security choice, which shows or hides the password fields,
    // before anything is typed into them.
    ui::test::Pump();
    if (c.security != kSecurityNone) {
      Retype(Guest(page, "bsGP"), u"mellowyellow");
      Retype(Verify(page), u"mellowyellow");
    }
    // Presses only when the box differs from what the case wants, so the result is right whichever
    // way the box opened.
    if (c.limited != Ticked(Guest(page, "bsBW"))) Press(Guest(page, "bsBW"));
    if (c.limited) {
      ui::test::ChooseComboItem(dynamic_cast<CComboBox *>(page->GetDlgItem(kInternetSpeedPopupId)), 2);
      ui::test::Pump();
    }
  } else {
    Press(Guest(page, "bsGE"));
  }
  ASSERT_EQ(Next(page), "SWan");
  int32_t down = -1;
  if (c.limited) {
    // Takes the number the page stored for the chosen speed before it is written. The station's
    // value is later compared with it, so the test need not know the number itself.
    ASSERT_EQ(session().GetInt(C("bsDB"), &down), 0);
  }
  WriteAndReadBack();
  // Starts as the opposite of the expected value, so a read that left the variable untouched would
  // fail the comparison. The bandwidth flag below is read in the same way.
  bool enabled = !c.enabled;
  EXPECT_EQ(session().GetBoolAtPath(GuestPath("bsGE").c_str(), enabled, kModeDevice), 0);
  EXPECT_EQ(enabled, c.enabled);
  if (!c.enabled) {
    // Turning the network off must not erase its name. The case ends here, so the security,
    // password and bandwidth are compared only for a network left on.
    EXPECT_EQ(StationText(GuestPath("bsGN")), "Visitors");
    return;
  }
  EXPECT_EQ(StationText(GuestPath("bsGN")), "Visitors");
  EXPECT_EQ(StationInt(GuestPath("bsGS")), c.security);
  if (c.security != kSecurityNone) {
    EXPECT_EQ(StationText(GuestPath("bsGP")), "mellowyellow");
  }
  bool limited = !c.limited;
  EXPECT_EQ(session().GetBool(C("bsBW"), limited, kModeDevice), 0);
  EXPECT_EQ(limited, c.limited);
  if (c.limited) {
    EXPECT_EQ(StationInt("bsDB"), down);
  }
}

// The security given for TurnedOff is not used, as that case neither chooses nor compares one.
// Open is the case that skips the password, and Limited is the only one to compare the speed.
INSTANTIATE_TEST_SUITE_P(Guests, GuestWrittenTest,
                         testing::Values(GuestWrittenCase{"WPA2Personal", true, kSecurityWPA2Personal, false},
                                         GuestWrittenCase{"Open", true, kSecurityNone, false},
                                         GuestWrittenCase{"Limited", true, kSecurityWPA2Personal, true},
                                         GuestWrittenCase{"TurnedOff", false, kSecurityNone, false}),
                         [](const auto &info) { return std::string(info.param.name); });

// A new station's proposed guest network is what the box shows when it is
// filled: unticked by the user the station keeps its radios without a guest
// network; ticked again it gets one, on, with the name and key typed.
class GuestProposalTest : public GuestNetworkPageTest, public testing::WithParamInterface<bool> {
 protected:
  // Gives null when it is passed anything but a dictionary, so a lookup deep in the structure
  // needs no check at every level. The key is owned here and released on return; the value is not
  // owned by the caller.
  static KVTypeRef Member(KVTypeRef dictionary, const char *name) {
    KVOwned key(KVStringCreateWithCString(nullptr, name, kKVStringEncodingUTF8));
    return KVIsDictionary(dictionary) ? KVDictionaryGetValue(dictionary, key.get()) : nullptr;
  }
  // The guest access points (mode 6) on the radios as the station reported them.
  int StationGuestEntries() {
    // Read as the device reported it, so edits still waiting in the session are not counted.
    KVTypeRef radios = Member(session().GetValue(C("WiFi"), kModeDevice), "radios");
    EXPECT_TRUE(KVIsArray(radios));
    int entries = 0;
    // The type is tested again in the loop condition because the expectation above does not stop
    // the function. A missing array is then reported and counted as empty, and its count is not
    // asked for.
    for (int32_t r = 0; KVIsArray(radios) && r < KVArrayGetCount(radios); ++r) {
      KVTypeRef vaps = Member(KVArrayGetValueAtIndex(radios, r), "vaps");
      for (int32_t v = 0; KVIsArray(vaps) && v < KVArrayGetCount(vaps); ++v) {
        int32_t mode = 0;
        KVTypeRef number = Member(KVArrayGetValueAtIndex(vaps, v), "Mode");
        // The whole condition adds 1 or 0: an entry counts only if it has a Mode, the number can
        // be read and it equals 6.
        entries += number && KVNumberGetValue(number, kKVNumberSInt32Type, &mode) && mode == 6;
      }
    }
    return entries;
  }
};

TEST_P(GuestProposalTest, ANewStationsGuestBoxAsTheUserLeavesItReachesTheStation) {
  const bool tickedAgain = GetParam();
  Serve(kSimProductSRP, [](SimStation &sim) {
    ASSERT_TRUE(SimProfile_AddDualBand(&sim));
    SetCapabilities(sim, {"RsIN", "afup", "SySt", "GstN", "wiPL"});
    SetNumber(sim, "syFl", kUnconfiguredFlag);
  });
  ASSERT_TRUE(session().IsUnconfigured());
  auto *page = Show<AssistantGuestNetworkPage>("GstN");
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(Ticked(Guest(page, "bsGE")));
  // The proposal opens ticked, so this first press always unticks it. One parameter leaves it
  // there; the other presses again, going through the off state before the network is wanted once
  // more.
  Press(Guest(page, "bsGE"));
  EXPECT_FALSE(Ticked(Guest(page, "bsGE")));
  EXPECT_FALSE(GuestEnabled());
  if (tickedAgain) {
    Press(Guest(page, "bsGE"));
    Retype(Guest(page, "bsGN"), u"Visitors");
    // The security is not chosen here, so the proposed WPA2 Personal must survive the box being
    // unticked and ticked, as the check on bsGS after the write confirms.
    Retype(Guest(page, "bsGP"), u"mellowyellow");
    Retype(Verify(page), u"mellowyellow");
  }
  ASSERT_EQ(Next(page), "SWan");
  WriteAndReadBack();
  bool enabled = !tickedAgain;
  EXPECT_EQ(session().GetBoolAtPath(GuestPath("bsGE").c_str(), enabled, kModeDevice), 0);
  EXPECT_EQ(enabled, tickedAgain);
  // The entries are counted over all radios: the dual-band station gets one guest access point on
  // each of its two when the box is ticked again, and none when it is left clear.
  EXPECT_EQ(StationGuestEntries(), tickedAgain ? 2 : 0);
  if (tickedAgain) {
    EXPECT_EQ(StationText(GuestPath("bsGN")), "Visitors");
    EXPECT_EQ(StationInt(GuestPath("bsGS")), kSecurityWPA2Personal);
    EXPECT_EQ(StationText(GuestPath("bsGP")), "mellowyellow");
  }
}

INSTANTIATE_TEST_SUITE_P(Boxes, GuestProposalTest, testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "TickedAgain" : "Unticked"); });

// The station does support bandwidth shaping, so the missing controls are due to reconfigure mode
// alone. The mode must be set before Show, because the page decides then which controls to create.
TEST_F(GuestNetworkPageTest, ReconfigureModeOffersNoBandwidthControls) {
  ServeGuest(true);
  ASSERT_EQ(session().SetBoolAtPath(GuestPath("bsGE").c_str(), true), 0);
  ASSERT_EQ(session().SetStringAtPath(GuestPath("bsGP").c_str(), "mellowyellow"), 0);
  assistant().reconfigureMode = true;
  auto *page = Show<AssistantGuestNetworkPage>("GstN");
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(Guest(page, "bsBW"), nullptr);
  EXPECT_EQ(page->GetDlgItem(kInternetSpeedPopupId), nullptr);
  EXPECT_NE(ui::test::Dump(page).find("is set up to create a guest network"), std::string::npos);
  // Keep: everything disabled; change: enabled.
  EXPECT_FALSE(Enabled(Guest(page, "bsGE")));
  EXPECT_FALSE(Enabled(Guest(page, "bsGN")));
  Press(Item(page, IDC_RECONFIGURE_CHANGE));
  EXPECT_TRUE(Enabled(Guest(page, "bsGE")));
  EXPECT_TRUE(Enabled(Guest(page, "bsGN")));
  Shot("assistant_guest_network_reconfigure.png");
  // Only the repeat is typed, since the password field already has the key stored in the session
  // above. Without a matching repeat, Next would refuse the page.
  Retype(Verify(page), u"mellowyellow");
  // With bandwidth shaping but no speed popup, Next still goes on.
  EXPECT_EQ(Next(page), "----");
}

}  // namespace
