// The layout manager's state, registry, ids, lookup, groups and truncation.
#include <algorithm>
#include <vector>

#include "app/layout/layout_ids.h"
#include "app/layout/layout_names.h"
#include "core/base/four_char_code.h"
#include "tests/app/layout/layout_fixture.h"

using four_char_codes::C;

namespace {

// Keeps the registry's order and duplicates, so comparisons with the result check the order of
// registration as well as the names.
std::vector<std::string> NamesOf(const WDLayoutManager &manager) {
  std::vector<std::string> names;
  for (const LayoutEntry &entry : manager.Registry()) names.push_back(entry.name);
  return names;
}

// Takes and gives back every id up to the end of the range, so that the next
// one handed out is the first of the range again.
void RunCounterToTheEnd() {
  // Both ends count, hence the + 1: if the last id were 14 and the next 12, three ids (12, 13 and
  // 14) would be left.
  int32_t left = static_cast<int32_t>(kLastAutomaticId - PeekNextAutomaticId() + 1);
  UINT first = TakeAutomaticIds(left);
  // Zero means that no run was available. ASSERT_NE only leaves this helper when it fails; the
  // calling test carries on.
  ASSERT_NE(first, 0u);
  // Giving the ids back does not move the counter back, so the ids are free again while the next
  // one handed out still follows the end of the range.
  for (int32_t i = 0; i < left; ++i) ReleaseAutomaticId(first + static_cast<UINT>(i));
  ASSERT_EQ(PeekNextAutomaticId(), kFirstAutomaticId);
}

}  // namespace

TEST_F(LayoutTest, AttachingSetsTheColumnsAndRegistersOnlyTheParent) {
  // A manager that is not attached yet has a row height of 20; attaching raises it to 23, as
  // checked below.
  EXPECT_EQ(WDLayoutManager().RowHeight(), 20);
  MakePage(300, 200, 120, 20);
  EXPECT_EQ(manager_->ColumnX(), 120);
  // The column takes what is left of the page: 300 - 120 = 180, and half of that is 90. The label
  // width of 70 is the column's x less 50.
  EXPECT_EQ(manager_->ColumnWidth(), 180);
  EXPECT_EQ(manager_->HalfColumnWidth(), 90);
  EXPECT_EQ(manager_->LabelWidth(), 70);
  EXPECT_EQ(manager_->RowHeight(), 23);
  EXPECT_EQ(manager_->CursorY(), 20);
  EXPECT_EQ(NamesOf(*manager_), std::vector<std::string>{kParentViewName});
  EXPECT_EQ(manager_->FindControl(kParentViewName), nullptr) << "the parent is not found by name";
}

TEST_F(LayoutTest, AttachAndResetDestroyTheControlsAndKeepTheColumnWidth) {
  MakePage(300, 200, 120, 20);
  manager_->AddPushButton("Go", u"Go", nullptr, -1);
  // The width and the indent are both changed before Reset to show the difference: Reset undoes
  // the indent (x back to 120, label back to 70) but keeps the width of 150.
  manager_->SetColumnWidth(150);
  manager_->Indent();
  manager_->Reset();
  EXPECT_EQ(NamesOf(*manager_), std::vector<std::string>{kParentViewName});
  EXPECT_EQ(page_->GetWindow(GW_CHILD), nullptr);
  EXPECT_EQ(manager_->ColumnX(), 120);
  EXPECT_EQ(manager_->LabelWidth(), 70);
  EXPECT_EQ(manager_->ColumnWidth(), 150);
  EXPECT_EQ(manager_->CursorY(), 20);

  manager_->AddPushButton("Go", u"Go", nullptr, -1);
  manager_->Attach(page_.get(), 100, 10);
  EXPECT_EQ(page_->GetWindow(GW_CHILD), nullptr);
  // Attaching works the width out afresh from the page, 300 - 100 = 200, and so drops the 150 that
  // Reset had kept.
  EXPECT_EQ(manager_->ColumnWidth(), 200);
}

TEST_F(LayoutTest, CursorAndColumnSettersReturnWhatTheyReplace) {
  MakePage(300, 200, 120, 20);
  EXPECT_EQ(manager_->SetCursorY(55), 20);
  manager_->AddVerticalSpace(-5);
  EXPECT_EQ(manager_->CursorY(), 50);
  EXPECT_EQ(manager_->SetCursorX(150), 120);
  // The label width follows the column's x: 150 - 50 = 100. Outdent then takes 20 off both, giving
  // 130 and 80.
  EXPECT_EQ(manager_->LabelWidth(), 100);
  manager_->Outdent();
  EXPECT_EQ(manager_->ColumnX(), 130);
  EXPECT_EQ(manager_->LabelWidth(), 80);
  EXPECT_EQ(manager_->SetColumnWidth(101), 180);
  // Integer division: half of 101 is 50.
  EXPECT_EQ(manager_->HalfColumnWidth(), 50);
  EXPECT_EQ(manager_->SetFullColumnWidth(), 101);
  // The full width is 290 of the page's 300, although the column starts at 130: unlike the width
  // set by attaching, it does not shrink with the column's x.
  EXPECT_EQ(manager_->ColumnWidth(), 290);
}

TEST_F(LayoutTest, AWidenedLabelColumnOutlastsResetsUntilTheNextAttach) {
  MakePage(300, 200, 120, 20);
  // The extra 50 is kept apart from the indent: 70 + 50 = 120, an indent adds 20 for 140, and
  // Reset takes away only the indent. Attach clears the extra as well, back to 70.
  manager_->WidenLabelColumn(50);
  EXPECT_EQ(manager_->LabelWidth(), 120);
  manager_->Indent();
  EXPECT_EQ(manager_->LabelWidth(), 140);
  manager_->Reset();
  EXPECT_EQ(manager_->LabelWidth(), 120);
  manager_->Attach(page_.get(), 120, 20);
  EXPECT_EQ(manager_->LabelWidth(), 70);
}

TEST_F(LayoutTest, TwoManagersNeverShareAnAutomaticIdAndTheCounterWrapsPastLiveIds) {
  MakePage(300, 200, 120, 20);
  // Both managers put controls on the same page, where equal ids would make GetDlgItem ambiguous.
  // They therefore draw from one shared counter.
  WDLayoutManager other;
  other.Attach(page_.get(), 120, 20);

  RunCounterToTheEnd();
  CWnd *first = manager_->AddPushButton("first", u"A", nullptr, -1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetDlgCtrlID(), kFirstAutomaticId);
  CWnd *next = other.AddPushButton("next", u"B", nullptr, -1);
  EXPECT_EQ(next->GetDlgCtrlID(), kFirstAutomaticId + 1);

  // Round again: both ids are still in use, so the counter passes over them.
  RunCounterToTheEnd();
  CWnd *third = other.AddPushButton("third", u"C", nullptr, -1);
  // The helper has just seen the counter standing at the first id although that id is in use, so
  // live ids are skipped when one is taken, not when the counter is peeked at.
  EXPECT_EQ(third->GetDlgCtrlID(), kFirstAutomaticId + 2);

  // A removed control gives its id back.
  manager_->RemoveControl("first");
  // A freed id is not handed out at once. The counter has to come round to it, which is why the
  // range is run through again.
  RunCounterToTheEnd();
  CWnd *reused = other.AddPushButton("reused", u"D", nullptr, -1);
  EXPECT_EQ(reused->GetDlgCtrlID(), kFirstAutomaticId);
}

TEST_F(LayoutTest, ControlsDestroyedWithTheirParentGiveTheirIdsBackWhenTheManagerGoes) {
  MakePage(300, 200, 120, 20);
  manager_->AddPushButton("Go", u"Go", nullptr, -1);
  // A number field row takes a run of four ids, so the ids to be given back include a run as well
  // as a single one.
  manager_->AddNumberFieldRow("pin", nullptr, 4, -1);
  page_->DestroyWindow();  // a closed sheet destroys its pages' children first
  // The windows are already gone, so the manager has to give the ids back from its own records
  // rather than by asking the windows.
  manager_.reset();

  RunCounterToTheEnd();
  const int32_t range = static_cast<int32_t>(kLastAutomaticId - kFirstAutomaticId + 1);
  // One run over the whole range can only be had when not a single id is still taken, so this call
  // checks them all at once.
  UINT all = TakeAutomaticIds(range);
  EXPECT_EQ(all, kFirstAutomaticId) << "an id of the destroyed controls is still taken";
  if (all != 0) {
    // The counter is shared with the other tests, so the ids are given back even though this test
    // is finished.
    for (int32_t i = 0; i < range; ++i) ReleaseAutomaticId(all + static_cast<UINT>(i));
  }
}

TEST_F(LayoutTest, AutomaticIdRunsForNumberFieldsStayInsideTheRange) {
  MakePage(300, 200, 120, 20);
  RunCounterToTheEnd();
  UINT live = TakeAutomaticIds(1);  // the first id of the range stays in use
  int32_t left = static_cast<int32_t>(kLastAutomaticId - PeekNextAutomaticId() + 1);
  // In a range of 1 to 10, id 1 stays live, 9 are left and 7 are passed, so the counter stands at
  // 9 with only 9 and 10 before the end.
  UINT passed = TakeAutomaticIds(left - 2);  // two ids remain before the end
  for (UINT i = 0; i < static_cast<UINT>(left - 2); ++i) ReleaseAutomaticId(passed + i);

  // Four ids do not fit in the last two and a run must not be split, so the counter wraps, steps
  // over the live first id and takes the next four.
  manager_->AddNumberFieldRow("pin", nullptr, 4, -1);
  EXPECT_EQ(manager_->FindControl("pin.1")->GetDlgCtrlID(), live + 1);
  EXPECT_EQ(manager_->FindControl("pin.4")->GetDlgCtrlID(), live + 4);
  EXPECT_EQ(PeekNextAutomaticId(), live + 5);
  ReleaseAutomaticId(live);
}

TEST_F(LayoutTest, PropertyControlNames) {
  struct Case {
    const char *name;
    bool property;
  };
  // "Line", "Unit" and "Time" have four characters just like a property code, so the length of the
  // last part is not enough: these companion suffixes have to be refused by name.
  const Case cases[] = {
      {"raNm", true},        {"WiFi.radios.[0].raNm", true}, {"120.Line", false},
      {"bsDB.Unit", false},  {"dhLe.Time", false},           {"InternetConnectionSpeed", false},
      {"raNm.Label", false}, {"raNm.Errow", false},          {"", false},
      {"abc", false},
  };
  for (const Case &c : cases) EXPECT_EQ(WDLayoutManager::IsPropertyControlName(c.name), c.property) << c.name;
}

TEST_F(LayoutTest, LookupByIdCodeAndCompanion) {
  MakePage(300, 200, 120, 20);
  CWnd *popup =
      manager_->AddPopup("WiFi.radios.[0].raNm", true, nullptr, static_cast<int32_t>(C("raNm")), false);
  manager_->AddSettingLabelAt("WiFi.radios.[0].raNm.Label", u"Name", 4, -1, 0);
  std::string name;
  // The control is registered under its full path but has the bare code as its id, so looking up
  // the id gives the path back.
  ASSERT_TRUE(manager_->GetControlNameForId(C("raNm"), &name));
  EXPECT_EQ(name, "WiFi.radios.[0].raNm");
  EXPECT_EQ(manager_->FindControlForCode(C("raNm")), popup);
  EXPECT_NE(manager_->FindLabel(C("raNm")), nullptr);
  EXPECT_FALSE(manager_->GetControlNameForId(C("raMd"), &name));
  // Unlike the lookup by id, this one does not fail for an absent control: it falls back to the
  // code's own text, the name under which a control without a path is registered.
  manager_->GetControlNameForCode(C("raMd"), &name);
  EXPECT_EQ(name, "raMd");
  EXPECT_EQ(manager_->FindControlForCode(C("raMd")), nullptr);

  // Without its main control, a property is found by its first companion.
  manager_->AddSettingLabelAt("raMd.Label", u"Mode", 4, -1, 0);
  EXPECT_EQ(manager_->FindAnyControlForCode(C("raMd")), manager_->FindControl("raMd.Label"));

  LayoutEntry entry;
  ASSERT_TRUE(manager_->FindEntry("raMd.Label", &entry));
  // A setting label is registered with the same kind as a value text, so the kind alone does not
  // tell the two apart.
  EXPECT_EQ(entry.kind, kControlValueText);
  EXPECT_FALSE(manager_->FindEntry("nothing", &entry));
}

TEST_F(LayoutTest, AFirstWindowKeepsItsNameAndEveryWindowIsDestroyed) {
  MakePage(300, 200, 120, 20);
  CWnd *first = manager_->AddPopup("twice", true, nullptr, -1, false);
  CWnd *second = manager_->AddPopup("twice", true, nullptr, -1, false);  // popups are always made
  EXPECT_NE(first, second);
  EXPECT_EQ(manager_->FindControl("twice"), first);
  // The parent and both popups: a duplicate name is registered as an entry of its own, otherwise
  // the second window could not be found again for destruction.
  EXPECT_EQ(manager_->Registry().size(), 3u);
  manager_->DestroyAllControls();
  // Unlike Reset, which registers the parent again, this leaves the registry without even the
  // parent's entry.
  EXPECT_TRUE(manager_->Registry().empty());
  EXPECT_EQ(page_->GetWindow(GW_CHILD), nullptr);
}

TEST_F(LayoutTest, TableButtonIdsOfKnownTablesOnly) {
  // The starting values differ from each other and from real ids, so a code that is not a known
  // table shows that all three outputs are left untouched.
  UINT add = 1, remove = 2, edit = 3;
  WDLayoutManager::GetTableButtonIds(C("raNm"), &add, &remove, &edit);
  EXPECT_EQ(std::vector<UINT>({add, remove, edit}), std::vector<UINT>({1, 2, 3}));
  WDLayoutManager::GetTableButtonIds(C("tACL"), &add, &remove, &edit);
  EXPECT_EQ(std::vector<UINT>({add, remove, edit}), std::vector<UINT>({28680, 28681, 28682}));
  WDLayoutManager::GetTableButtonIds(C("dDsk"), &add, &remove, &edit);
  EXPECT_EQ(std::vector<UINT>({add, remove, edit}), std::vector<UINT>({29040, 29041, 29042}));
}

// A name row ('raNm' with its label and error arrow) and two rows below it.
class TruncateTest : public LayoutTest {
 protected:
  void SetUp() override {
    LayoutTest::SetUp();
    MakePage(400, 300, 120, 20);
    manager_->AddTextBlockWithText("intro", u"Above", false, false, false);
    // The cursor after the intro is the top of the name row, which the tests expect again once
    // that row is truncated.
    nameTop_ = manager_->CursorY();
    manager_->AddLabeledPopup("raNm", u"Name", false, nullptr, static_cast<int32_t>(C("raNm")), false);
    manager_->AddErrorArrowForCode(C("raNm"), true, 0, 20, -1);  // reaches below the popup
    manager_->AddLabeledPopup("raMd", u"Mode", true, nullptr, static_cast<int32_t>(C("raMd")), false);
    manager_->AddSeparatorForCode(0);
    manager_->AddTextBlockWithText("below", u"Below", false, false, false);
    // The fixture ends indented, so a truncation that failed to restore the column would leave it
    // at 140 instead of 120.
    manager_->Indent();
  }
  int32_t nameTop_ = 0;
};

TEST_F(TruncateTest, AfterAControlKeepsItsCompanionsAndContinuesBelowTheLowest) {
  // The label and the arrow share the name's prefix and belong to the control, so they stay, while
  // everything registered for the later rows goes.
  manager_->TruncateAfterControl("raNm", false);
  EXPECT_EQ(NamesOf(*manager_), (std::vector<std::string>{kParentViewName, "intro.TextBlock", "raNm",
                                                          "raNm.Label", "raNm.Errow"}));
  int32_t lowest = std::max(RectOf("raNm").bottom, RectOf("raNm.Errow").bottom);
  EXPECT_EQ(RectOf("raNm.Errow").bottom, nameTop_ + 20 + 16) << "the arrow is the lowest";
  // The next row starts 8 below the lowest remaining control. Using the popup's bottom alone would
  // let new rows overlap the arrow.
  EXPECT_EQ(manager_->CursorY(), lowest + 8);
  EXPECT_EQ(manager_->ColumnX(), 120) << "the column goes back to the left margin";
}

TEST_F(TruncateTest, IncludingTheNamedControlContinuesAtItsTop) {
  manager_->TruncateAfterControl("raNm", true);
  EXPECT_EQ(NamesOf(*manager_), (std::vector<std::string>{kParentViewName, "intro.TextBlock"}));
  // With its companions removed too, the row is free again, so the cursor returns to its top
  // without the gap of 8.
  EXPECT_EQ(manager_->CursorY(), nameTop_);
}

TEST_F(TruncateTest, ByIdAndByPropertyFindTheNameFirst) {
  // Keeping the raMd row also keeps raNm above it, which the following call by property needs.
  manager_->TruncateAfterControlId(C("raMd"), false);
  EXPECT_EQ(manager_->FindControl("below.TextBlock"), nullptr);
  EXPECT_NE(manager_->FindControl("raMd.Label"), nullptr);
  manager_->TruncateAfterProperty(C("raNm"), true);
  EXPECT_EQ(manager_->FindControl("raNm"), nullptr);
  EXPECT_EQ(manager_->CursorY(), nameTop_);
  size_t before = manager_->Registry().size();
  manager_->TruncateAfterProperty(C("raNm"), false);  // gone: nothing happens
  manager_->TruncateLayout("unknown", false);
  EXPECT_EQ(manager_->Registry().size(), before);
}

TEST_F(LayoutTest, GroupsActOnTheControlItsLabelAndTheCompanionsOfItsKind) {
  MakePage(400, 300, 120, 20);
  // The id passed is -1, not the property's code, so the group calls further down have to find
  // these controls by name.
  manager_->AddLabeledPopup("raNm", u"Name", false, nullptr, -1, false);
  // A password (syPW) with its verify twin and label.
  manager_->AddPopup("syPW", false, nullptr, -1, false);
  manager_->AddSettingLabelAt("syPW.Label", u"Password", 4, -1, 0);
  manager_->AddPopup("syPW.Verify", false, nullptr, -1, false);
  manager_->AddSettingLabelAt("syPW.VerifyLabel", u"Verify", 4, -1, 0);
  manager_->AddPopup("syPW.Unit", false, nullptr, -1, false);

  manager_->HideProperty(C("raNm"), true);
  EXPECT_FALSE(manager_->FindControl("raNm")->IsWindowVisible());
  EXPECT_FALSE(manager_->FindControl("raNm.Label")->IsWindowVisible());
  manager_->HideProperty(C("raNm"), false);
  EXPECT_TRUE(manager_->FindControl("raNm")->IsWindowVisible());
  EXPECT_TRUE(manager_->FindControl("raNm.Label")->IsWindowVisible());

  manager_->EnableProperty(C("syPW"), false);
  for (const char *name : {"syPW", "syPW.Label", "syPW.Verify", "syPW.VerifyLabel"}) {
    EXPECT_FALSE(manager_->FindControl(name)->IsWindowEnabled()) << name;
  }
  EXPECT_TRUE(manager_->FindControl("syPW.Unit")->IsWindowEnabled()) << "a unit only goes with ...WithUnit";
  // The unit has not been disabled so far, so the call with false that follows is the one that
  // proves the unit belongs to this group.
  manager_->EnablePropertyWithUnit(C("syPW"), true);
  EXPECT_TRUE(manager_->FindControl("syPW.Verify")->IsWindowEnabled());
  manager_->EnablePropertyWithUnit(C("syPW"), false);
  EXPECT_FALSE(manager_->FindControl("syPW.Unit")->IsWindowEnabled());

  // Codes the catalogue does not know are left alone.
  manager_->AddPopup("zzzz", false, nullptr, -1, false);
  manager_->EnableProperty(C("zzzz"), false);
  EXPECT_TRUE(manager_->FindControl("zzzz")->IsWindowEnabled());
  // By name there is no look into the catalogue, so the same control that EnableProperty left
  // alone can be disabled here.
  manager_->EnableControl("zzzz", false);
  EXPECT_FALSE(manager_->FindControl("zzzz")->IsWindowEnabled());
}

TEST_F(LayoutTest, RemovingAControlForgetsItAndUnknownNamesDoNothing) {
  MakePage(300, 200, 120, 20);
  manager_->AddPopup("raNm", true, nullptr, -1, false);
  manager_->AddErrorArrowForCode(C("raNm"), true, 0, 0, -1);
  ASSERT_NE(manager_->FindErrorArrow(C("raNm")), nullptr);
  // Only the companion goes: the registry checked at the end still holds raNm itself.
  manager_->RemoveErrorArrowForCode(C("raNm"));
  EXPECT_EQ(manager_->FindErrorArrow(C("raNm")), nullptr);
  manager_->RemoveControl("nothing");
  EXPECT_EQ(NamesOf(*manager_), (std::vector<std::string>{kParentViewName, "raNm"}));
}

TEST_F(LayoutTest, AManagerOutlivingItsPageStillDeletesItsControls) {
  MakePage(300, 200, 120, 20);
  manager_->AddPushButton("go", u"Go", nullptr, -1);
  manager_->AddLabeledPopup("raNm", u"Name", true, nullptr, -1, false);
  page_->DestroyWindow();
  manager_.reset();  // the windows are gone with the page; the objects are deleted here
  // There is nothing left to inspect; the test passes by getting this far after the manager's
  // destructor.
  SUCCEED();
}
