// The assistant's problem list: what is listed of the reported problems and
// in which order, the page of each, the resolution states with the
// station's ignore list, and the prompts on an open problem.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/alerts/error_dialog.h"
#include "core/kv/kv_format_extractor.h"
#include "station/validation/problem_lists.h"
#include "tests/assistant/sheet/assistant_flow_fixture.h"

namespace {

using four_char_codes::C;

// Codes no listing rule names.
constexpr uint32_t kOtherA = FourCharCode("xxAa");
// Used together with kOtherA to show what happens to a second code of this kind.
constexpr uint32_t kOtherB = FourCharCode("xxBb");

}  // namespace

class AssistantProblemsTest : public AssistantFlowTest {
 protected:
  // The listed codes and their pages, in order.
  std::string Listed() {
    // Writes the list as "code>page" entries parted by spaces, such as "waNI>waNI waNL>waNL", so
    // one string comparison checks content, order and pages. It also expects each entry to be
    // open, so it suits a list just built and not one whose states have been changed.
    std::string listed;
    const int32_t count = KVArrayGetCount(assistant().problemList);
    for (int32_t i = 0; i < count; ++i) {
      uint32_t code = 0;
      int32_t state = -1;
      KVTypeRef entry = KVArrayGetValueAtIndex(assistant().problemList, i);
      EXPECT_EQ(KVExtractFormatted(entry, &code, "code:code"), 0);
      KVNumberGetValue(KVDictionaryGetValue(entry, KVSTR("PROBLEM_RESOLUTION_KEY")), kKVNumberSInt32Type, &state);
      EXPECT_EQ(state, kProblemOpen);
      listed += (listed.empty() ? "" : " ") + PropertyCodeToString(code) + ">" +
                PropertyCodeToString(assistant().ProblemPageId(i));
    }
    return listed;
  }
  // The ignore list of the session.
  bool InIgnoreList(uint32_t code) { return WendockAssistant::IsProblemIgnored(&window_->session, code); }
  // Opens a station reporting the codes and starts the assistant on it.
  void StartWith(const std::vector<uint32_t> &codes, bool ignoreList = true) {
    // The pages are registered before the assistant starts, because starting it makes the page of
    // the first problem active.
    for (const char *id : {"Prob", "PrbS", "Join", "waNL", "waNI", "WSec", "BaPW", "Brid"}) UsePage(id);
    Open({.problems = codes, .ignoreList = ignoreList});
    // A failed ASSERT in a helper leaves the helper but not the test that called it, so later
    // failures in that test may merely follow from this one.
    ASSERT_TRUE(assistant().StartWithSession(&window_->session));
    ASSERT_TRUE(assistant().problemMode);
  }
};

TEST_F(AssistantProblemsTest, TheReportedProblemsAreFilteredAndOrderedForWalking) {
  struct Case {
    const char *name;
    std::vector<uint32_t> reported;
    int32_t flags;
    const char *listed;
  };
  // Order matters in these rules: {waNL, waNI} lists waNL alone, while {waNI, waNL} lists both. A
  // PPPoE code takes over the place of waNI on either side of it. Of the codes without a rule, the
  // first is moved to the front and the next is dropped: {opNW, xxAa, xxBb} becomes xxAa, opNW.
  const Case cases[] = {
      {"PPPoE takes the place of waNI", {C("waNI"), C("ppNS")}, 0, "ppNS>waNI"},
      {"waNI after PPPoE", {C("ppNS"), C("waNI")}, 0, "ppNS>waNI"},
      {"two PPPoE problems", {C("ppBP"), C("ppNS")}, 0, "ppBP>waNI"},
      {"no link first suppresses waNI", {C("waNL"), C("waNI")}, 0, "waNL>waNL"},
      {"no link after waNI", {C("waNI"), C("waNL")}, 0, "waNI>waNI waNL>waNL"},
      {"no link suppresses PPPoE", {C("waNL"), C("ppBP")}, 0, "waNL>waNL"},
      {"the first unnamed code leads", {C("opNW"), kOtherA, kOtherB}, 0, "xxAa>Prob opNW>WSec"},
      {"one bridge problem", {C("DubN"), C("waRj")}, 0, "DubN>Brid"},
      {"skipped codes", {C("ctim"), C("soft"), C("timz"), C("wiDM"), C("wscJ"), C("pubP")}, 0, "pubP>BaPW"},
      {"listed codes", {C("bsWD"), C("raNN"), C("TaIP")}, 0, "bsWD>Join raNN>Join TaIP>Prob"},
      {"unconfigured: no Internet problems",
       {C("waNI"), C("ppBP"), C("ppNS"), C("raNN")},
       kUnconfigured,
       "raNN>Join"},
      {"nothing reported", {}, 0, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Open({.flags = c.flags, .problems = c.reported});
    if (c.reported.empty()) {
      ASSERT_EQ(window_->session.GetHandle()->model->AddCapability(C("SySt")), 0);
    }
    // The session is set directly and the assistant is not started, so the list is examined as
    // UpdateProblemState builds it, before any page is shown.
    assistant().session = &window_->session;
    const bool problems = assistant().UpdateProblemState();
    EXPECT_EQ(Listed(), c.listed);
    // Building the list does not begin the walk: the index stays in front of the first entry.
    EXPECT_EQ(assistant().problemIndex, -1);
    // The problem flow needs problems on a configured station.
    EXPECT_EQ(problems, *c.listed && !c.flags);
  }
}

TEST_F(AssistantProblemsTest, TheFlowWalksTheListAndEndsOnTheSummary) {
  StartWith({kOtherA, C("raNN")});
  UsePage("Join", {.next = C("PrbS")});
  EXPECT_EQ(ActiveName(), "Prob");
  EXPECT_EQ(assistant().CurrentProblemCode(), kOtherA);
  std::string title;
  // The result is true for a code without a text of its own and false for a known one such as raNN
  // below. The title is filled in either way.
  EXPECT_TRUE(assistant().ProblemTitle(kOtherA, &title)) << "no text: unknown";
  EXPECT_EQ(title, "Problem 1 of 2: Unknown Problem (xxAa)");
  // NextProblemPage moves the walk on as well as returning the page, so the order of these calls
  // matters. The first call goes from entry 1 to entry 2, and the second leaves the list, after
  // which the current code is 0.
  EXPECT_EQ(assistant().NextProblemPage(), C("Join"));
  EXPECT_FALSE(assistant().ProblemTitle(C("raNN"), &title));
  // `rfind` with position 0 tests the beginning alone, so the wording after the number is left
  // open.
  EXPECT_EQ(title.rfind("Problem 2 of 2: ", 0), 0u) << title;
  EXPECT_EQ(assistant().NextProblemPage(), C("PrbS"));
  EXPECT_EQ(assistant().CurrentProblemCode(), 0u);
}

TEST_F(AssistantProblemsTest, ResolutionStatesFollowTheIgnoreList) {
  StartWith({C("raNN"), C("waNL")});
  EXPECT_EQ(assistant().GetProblemResolution(C("raNN")), kProblemOpen);
  assistant().SetProblemResolution(kProblemIgnored, C("raNN"));
  EXPECT_EQ(assistant().GetProblemResolution(C("raNN")), kProblemIgnored);
  EXPECT_TRUE(InIgnoreList(C("raNN")));
  assistant().SetProblemResolution(kProblemIgnored, C("raNN"));  // no second entry
  KVTypeRef ignored = window_->session.GetValue(C("syIg"));
  KVTypeRef list = KVDictionaryGetValue(ignored, KVSTR("problems"));
  // The entry must still be the last one after ignoring twice. With one entry, index 0 equals 1 -
  // 1; a duplicate would make the count 2, and a search that stops at the first match would give 0
  // where 1 is expected. Counting from the end also allows for entries that were there before.
  EXPECT_EQ(Settings_FindProblem(list, C("raNN")), KVArrayGetCount(list) - 1);
  // Leaving the ignored state has to take the code off the station's list too, or the problem
  // would count as ignored again later.
  assistant().SetProblemResolution(kProblemResolved, C("raNN"));
  EXPECT_EQ(assistant().GetProblemResolution(C("raNN")), kProblemResolved);
  EXPECT_FALSE(InIgnoreList(C("raNN")));
  // A code not listed: its state is the ignore list's.
  EXPECT_EQ(assistant().GetProblemResolution(C("opNW")), kProblemOpen);
  // The code is not in the problem list, so there is no entry to hold its state. Reading it back
  // as ignored shows that the state went through the ignore list.
  assistant().SetProblemResolution(kProblemIgnored, C("opNW"));
  EXPECT_EQ(assistant().GetProblemResolution(C("opNW")), kProblemIgnored);
}

TEST_F(AssistantProblemsTest, WithoutAnIgnoreListOnlyIgnoreGoesUnrecorded) {
  StartWith({C("raNN")}, false);
  // Checks the precondition: the station did not report the setting that holds ignored problems.
  ASSERT_FALSE(window_->session.DeviceReported(C("syIg")));
  assistant().SetProblemResolution(kProblemIgnored, C("raNN"));
  EXPECT_EQ(assistant().GetProblemResolution(C("raNN")), kProblemOpen);
  // These states live in the assistant's own list and need nothing from the station. Ignoring is
  // the one that depends on the station's list, so above it left the problem open.
  for (int32_t state : {kProblemConfigChanged, kProblemResolved, kProblemSkipped}) {
    assistant().SetProblemResolution(state, C("raNN"));
    EXPECT_EQ(assistant().GetProblemResolution(C("raNN")), state);
  }
  EXPECT_FALSE(window_->session.HasUnsavedChanges()) << "nothing written for the station";
}

TEST_F(AssistantProblemsTest, ContinueOnAnOpenProblemAsks) {
  struct Case {
    const char *name;
    uint32_t code;
    int answer;      // the button that closes the prompt
    bool goesOn;
    int32_t state;
  };
  // The same button can mean opposite things. For raNN, OK skips the problem and Cancel stays on
  // it; for the security problem opNW, OK stays and Cancel ignores it. The third button is used
  // for raNN alone.
  const Case cases[] = {
      {"Skip", C("raNN"), IDOK, true, kProblemSkipped},
      {"Cancel", C("raNN"), IDCANCEL, false, kProblemOpen},
      {"Ignore", C("raNN"), IDC_ERROR_THIRD_BUTTON, true, kProblemIgnored},
      {"security: stay", C("opNW"), IDOK, false, kProblemOpen},
      {"security: Ignore", C("opNW"), IDCANCEL, true, kProblemIgnored},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the state the previous case left in the assistant, such as a problem already skipped,
    // before the next station is opened.
    assistant().StartOver();
    StartWith({c.code});
    std::string shown;
    ui::test::OnNextModal([&](CDialog *alert) {
      shown = ui::test::Dump(alert);
      alert->EndDialog(c.answer);
    });
    EXPECT_EQ(assistant().ConfirmProblemHandled(c.code, true), c.goesOn);
    EXPECT_EQ(assistant().GetProblemResolution(c.code), c.state);
    EXPECT_NE(shown.find("This problem has not been resolved."), std::string::npos) << shown;
    EXPECT_NE(shown.find("Ignore"), std::string::npos) << shown;
    // Skipping is not offered for the security problem, so its prompt must not contain the word at
    // all.
    EXPECT_EQ(shown.find("Skip") != std::string::npos, c.code != C("opNW")) << shown;
  }
}

TEST_F(AssistantProblemsTest, OutsideTheProblemFlowThePromptExplainsTheProblem) {
  StartWith({C("waNL")});
  // StartWith has just required the problem flow, so it is switched off afterwards. The same open
  // problem then gets an explanation in place of the "not resolved" wording.
  assistant().problemMode = false;
  std::string shown;
  ui::test::OnNextModal([&](CDialog *alert) {
    shown = ui::test::Dump(alert);
    alert->EndDialog(IDCANCEL);
  });
  EXPECT_FALSE(assistant().UnresolvedProblemPrompt(C("waNL")));
  EXPECT_EQ(shown.find("This problem has not been resolved."), std::string::npos) << shown;
  EXPECT_NE(shown.find("setup assistant cannot resolve this problem"), std::string::npos) << shown;
  EXPECT_NE(shown.find("It should be resolved before you continue"), std::string::npos) << shown;
}

TEST_F(AssistantProblemsTest, HandledProblemsGoOnWithoutAQuestion) {
  StartWith({C("raNN")});
  // Ctrl held: skipped unasked (a prompt would fail the test).
  ui::test::SetKeyState(VK_CONTROL, true);
  EXPECT_TRUE(assistant().ConfirmProblemHandled(C("raNN"), false));
  // The key must be released before the later calls. Held down, it would skip the problem again
  // and hide whether the edit had any effect.
  ui::test::SetKeyState(VK_CONTROL, false);
  EXPECT_EQ(assistant().GetProblemResolution(C("raNN")), kProblemSkipped);
  // An edit since the page was set up resolves it by the change.
  assistant().SetProblemResolution(kProblemOpen, C("raNN"));
  // The snapshot has to come before the edit, since a change is recognised by comparing with it.
  // The edit need not concern the problem: here it is the location text, and raNN still counts as
  // handled by a configuration change.
  window_->session.SaveEditsSnapshot();
  ASSERT_EQ(window_->session.SetString(C("syLo"), "Garage"), 0);
  EXPECT_TRUE(assistant().ConfirmProblemHandled(C("raNN"), true));
  EXPECT_EQ(assistant().GetProblemResolution(C("raNN")), kProblemConfigChanged);
  // The state is no longer open after the call above, so this one goes on without a prompt.
  EXPECT_TRUE(assistant().ConfirmProblemHandled(C("raNN"), false));
}

TEST_F(AssistantProblemsTest, TheProblemHeaderShowsTitleAndDescription) {
  UsePage("waNL");
  // waNL is listed first, so its page is the active one and its title carries the number 1 of 2.
  StartWith({C("waNL"), C("raNN")});
  TestPage *page = Active();
  ASSERT_NE(page, nullptr);
  page->ShowProblemHeader(C("waNL"));
  // The dump collects the texts the page shows, so the title and the description are checked as
  // displayed and not as computed.
  const std::string dump = ui::test::Dump(page);
  EXPECT_NE(dump.find("Problem 1 of 2: Internet Connection"), std::string::npos) << dump;
  EXPECT_NE(dump.find("No cable is connected to the WAN port"), std::string::npos) << dump;
}
