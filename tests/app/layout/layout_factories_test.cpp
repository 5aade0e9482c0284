// Pixel rules of the control factories, measured with the table metrics.
#include <vector>

#include "app/layout/layout_names.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_array.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_object.h"
#include "tests/app/layout/layout_fixture.h"

using four_char_codes::C;

// The size follows the text: 60 px plus 20 makes the button 80 wide, from 100 to 180, and one 13
// px line makes it 23 high. The cursor then moves 31, the height plus 8.
TEST_F(LayoutTest, APushButtonAtTheCursorFitsItsText) {
  MakePage(300, 200, 100, 20);  // W = 200
  ASSERT_EQ(manager_->ColumnWidth(), 200);
  CWnd *button = manager_->AddPushButton("apply", u"Apply it!!", nullptr, -1);  // 10 characters: 60 px
  EXPECT_EQ(RectOf(button), CRect(100, 20, 180, 43));
  EXPECT_EQ(manager_->CursorY(), 20 + 31);
  // The name decides, not the text: a second call with "apply" gives the first button back, so the
  // cursor must not move again.
  EXPECT_EQ(manager_->AddPushButton("apply", u"Other", nullptr, -1), button) << "an existing name is reused";
  EXPECT_EQ(manager_->CursorY(), 20 + 31);

  // In a rectangle the cursor stays; the right edge keeps 12 px from the page's.
  CRect place(250, 100, 260, 110);
  // Of the rectangle passed, only the top left corner shows in the result. Nineteen characters are
  // 114 px, plus 20 makes 134, which would end at 384; the width is cut so that the button ends at
  // 300 - 12 = 288.
  CWnd *wide = manager_->AddPushButton("wide", u"A rather long title", &place, -1);
  EXPECT_EQ(RectOf(wide), CRect(250, 100, 288, 123));
  EXPECT_EQ(manager_->CursorY(), 51);
}

// In each case the cursor advances by the text's height plus 8: 30 + 8, 39 + 8 and 13 + 8. A
// one-line box is 18 high, taller than its line, so the cursor ends 3 below it. "Share" shrinks
// the box to 30 px plus 20, kept at the column's left or, when right-aligned, against 280.
TEST_F(LayoutTest, CheckBoxesGrowWithWrappedTextAndShrinkToShortText) {
  struct Case {
    const char *what;
    int32_t lineHeight;
    const char16_t *text;
    bool rightAligned;
    CRect box;
    int32_t advance;
  };
  // Column x 100, W 200: the default box is 203 wide, then limited to the
  // page's right edge - 20 (280).
  const Case cases[] = {
      {"wraps to two lines of 15", 15, u"Share this disk with every user of the whole network", false,
       CRect(100, 20, 280, 50), 38},
      // Two lines across the box's 180 px, three in the 160 beside the
      // indicator, where the box draws it.
      {"three lines beside the indicator", 13, u"Share disks over the Internet using the Tallyho service ok",
       false, CRect(100, 20, 280, 59), 47},
      {"one line of 13", 13, u"Share", false, CRect(100, 20, 150, 38), 21},
      {"one line, right-aligned", 13, u"Share", true, CRect(230, 20, 280, 38), 21},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The line height differs between the cases, so the metrics must be in place before the box is
    // added and measured.
    UseMetrics(kCharWidth, c.lineHeight);
    MakePage(300, 200, 100, 20);
    CButton *box = manager_->AddCheckbox("share", c.text, nullptr, -1, c.rightAligned);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(RectOf(box), c.box);
    EXPECT_EQ(manager_->CursorY(), 20 + c.advance);
    // The low four bits hold the button's type as one value, so they are compared whole.
    EXPECT_EQ(box->GetButtonStyle() & 0xF, BS_AUTOCHECKBOX);
    LayoutEntry entry;
    ASSERT_TRUE(manager_->FindEntry("share", &entry));
    EXPECT_EQ(entry.kind, kControlCheckBox);
    // MakePage replaces the page before the manager. Without this reset the old manager would
    // still be attached while its page is destroyed.
    manager_.reset();
  }
}

// The box ends at 110, 10 px left of the column at 120, and its top is the cursor's 20 plus the 2
// passed. The cursor stays, which leaves the row open for the control beside the label.
TEST_F(LayoutTest, ACheckBoxLabelSitsInTheLabelColumnAndLeavesTheCursor) {
  MakePage(300, 200, 120, 20);
  CButton *box = manager_->AddCheckboxLabel("raNm", u"Name", 2, true, 28963);
  ASSERT_NE(box, nullptr);
  // The suffix keeps the plain name "raNm" free for another control.
  EXPECT_EQ(manager_->FindControl("raNm.Checkbox"), box);
  EXPECT_EQ(TextOf(box), "Name:");
  // "Name:" is 30 px: the box is measured 48 wide, then shrunk to the text + 20.
  EXPECT_EQ(RectOf(box), CRect(60, 22, 110, 40));
  EXPECT_EQ(box->GetDlgCtrlID(), 28963u);
  EXPECT_EQ(manager_->CursorY(), 20);
}

// The 90 px do not fit the 70 px column, so the label takes two lines, 26 px. The cursor moves
// only by what exceeds a one-line label of 17, that is 9, to 29.
TEST_F(LayoutTest, ASettingLabelTooWideForItsColumnWrapsRightAligned) {
  MakePage(300, 200, 120, 20);  // label width 70, label column 40 to 110
  // "Net Name" and the colon: 9 characters, 54 px; at 10 px a character, 90.
  UseMetrics(10, 13);
  CStatic *label = manager_->AddSettingLabelAt("raNm.Label", u"Net Name", 0, -1, 0);
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(TextOf(label), "Net Name:");
  EXPECT_EQ(RectOf(label), CRect(40, 20, 110, 46));
  EXPECT_EQ(manager_->CursorY(), 20 + (26 - 17));
  EXPECT_TRUE(label->GetStyle() & SS_RIGHT);

  // A short label keeps its right edge and takes its text width + 20.
  CStatic *shortLabel = manager_->AddSettingLabelAt("raMd.Label", u"Mode:", 0, -1, 0);
  EXPECT_EQ(TextOf(shortLabel), "Mode:") << "a colon is not doubled";
  // "Mode:" is 50 px, and with the 20 added it fills the 70 px column exactly. One line of 17 from
  // 29 ends at 46.
  EXPECT_EQ(RectOf(shortLabel), CRect(110 - 70, 29, 110, 46));
  // The name is given without ".Label". The label is measured again: "Md:" is 30 px plus 20, so
  // the left edge moves from 40 to 60 and the right edge stays.
  manager_->SetLabelText("raMd", u"Md:");
  EXPECT_EQ(RectOf(shortLabel), CRect(110 - 50, 29, 110, 46));
}

// Code 0 gives no name, so the cursor's position supplies it. The line leaves 10 px free at each
// side of the page, is 2 px high and moves the cursor by 10.
TEST_F(LayoutTest, AnUnnamedSeparatorIsNamedAfterTheCursorAndMadeOnce) {
  MakePage(300, 200, 120, 20);
  manager_->SetCursorY(140);
  CWnd *line = manager_->AddSeparatorForCode(0);
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(manager_->FindControl("140.Line"), line);
  EXPECT_EQ(RectOf(line), CRect(10, 140, 290, 142));
  EXPECT_EQ(line->GetDlgCtrlID(), kSeparatorLineId);
  EXPECT_EQ(manager_->CursorY(), 150);
  // With the cursor back at 140, the next unnamed line would be "140.Line" again. That name is
  // taken, so the call returns null, not the existing line as AddPushButton does, and the cursor
  // stays.
  manager_->SetCursorY(140);
  EXPECT_EQ(manager_->AddSeparatorLine(0, 50, ""), nullptr);
  EXPECT_EQ(manager_->CursorY(), 140);
  EXPECT_NE(manager_->AddSeparatorForCode(C("raNm")), nullptr);
  EXPECT_NE(manager_->FindControl("raNm.Line"), nullptr);
}

// The second argument decides what an unknown key does: with true no block is made, with false the
// key itself becomes the text.
TEST_F(LayoutTest, TextBlocksOfMissingKeysAndDuplicates) {
  MakePage(300, 200, 120, 20);
  EXPECT_EQ(manager_->AddTextBlock("noSuchKeyAnywhere", true, false, false), nullptr);
  EXPECT_EQ(manager_->CursorY(), 20);
  // A page without controls has one entry, so the refused block left nothing behind.
  EXPECT_EQ(manager_->Registry().size(), 1u);

  CWnd *shown = manager_->AddTextBlock("noSuchKeyAnywhere", false, false, false);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(TextOf(shown), "noSuchKeyAnywhere");
  EXPECT_EQ(manager_->FindTextBlock("noSuchKeyAnywhere", false), shown);
  EXPECT_EQ(RectOf(shown), CRect(10, 20, 290, 33));
  EXPECT_EQ(manager_->CursorY(), 20 + 13 + 8);

  EXPECT_EQ(manager_->AddTextBlock("noSuchKeyAnywhere", false, false, false), shown);
  // The last flag tells two blocks of one key apart: true makes a second block here, and
  // FindTextBlock needs the same flag to find it.
  CWnd *twin = manager_->AddTextBlock("noSuchKeyAnywhere", false, false, true);
  EXPECT_NE(twin, shown);
  EXPECT_EQ(manager_->FindTextBlock("noSuchKeyAnywhere", true), twin);

  // A localized key shows its text from the tables.
  CWnd *localized = manager_->AddTextBlockWithText("colon", u"LabelColon", true, false, false);
  ASSERT_NE(localized, nullptr);
  EXPECT_EQ(TextOf(localized), ":");
}

TEST_F(LayoutTest, TextBlocksAtTheBottomAndCentred) {
  MakePage(300, 200, 120, 20);
  CWnd *bottom = manager_->AddBottomTextBlock("note", u"At the bottom", false, false);
  EXPECT_EQ(RectOf(bottom).bottom, 200 - 7);
  // The block is centred both ways: (300 - 36) / 2 = 132 from the left, and (200 - 13) / 2 rounded
  // down to 93 from the top.
  CWnd *centred = manager_->AddCenteredTextBlock("middle", u"Centre", false, true, true);  // 36 px
  EXPECT_EQ(RectOf(centred), CRect(132, 93, 168, 106));
  // Sixty characters are 360 px. Centring them would put the left edge at -30, so the block is
  // held between 10 and 290.
  manager_->SetTextBlockCentered("middle.TextBlock", CString(std::u16string(60, u'x')));  // wider than 280
  EXPECT_EQ(RectOf(centred).left, 10);
  EXPECT_EQ(RectOf(centred).right, 290);
}

TEST_F(LayoutTest, TableButtonsUnderTheTable) {
  MakePage(400, 300, 120, 20);
  CWnd *table = manager_->AddPopup("wdLs", true, nullptr, -1, false);  // stands in for the table
  CRect tableRect = RectOf(table);
  manager_->SetCursorY(tableRect.bottom);
  manager_->AddTableButtons("wdLs", 28673, 28674, 0);
  CWnd *add = manager_->FindAddButton(C("wdLs"));
  CWnd *remove = manager_->FindRemoveButton(C("wdLs"));
  ASSERT_NE(add, nullptr);
  ASSERT_NE(remove, nullptr);
  // An id of 0 means that this button is not made.
  EXPECT_EQ(manager_->FindEditButton(C("wdLs")), nullptr);
  EXPECT_EQ(TextOf(add), "+");
  // One character is 6 px, plus 20 makes each button 26 wide. The remove button starts where the
  // add button ends.
  EXPECT_EQ(RectOf(add), CRect(120, tableRect.bottom + 5, 146, tableRect.bottom + 28));
  EXPECT_EQ(RectOf(remove), CRect(146, tableRect.bottom + 5, 172, tableRect.bottom + 28));
  // The 13 is the 5 px gap above the buttons plus 8 below them.
  EXPECT_EQ(manager_->CursorY(), tableRect.bottom + 23 + 13);

  manager_->AddPopup("usrd", true, nullptr, -1, false);
  manager_->AddTableButtons("usrd", 28710, 28711, 28712);
  CWnd *edit = manager_->FindEditButton(C("usrd"));
  ASSERT_NE(edit, nullptr);
  // The edit button is aligned to the table's right edge instead of following the remove button.
  EXPECT_EQ(RectOf(edit).right, RectOf("usrd").right);
  EXPECT_EQ(RectOf(edit).Width(), 4 * kCharWidth + 20);
  EXPECT_EQ(edit->GetDlgCtrlID(), 28712u);

  size_t before = manager_->Registry().size();
  // No control has this name, so there is nothing to place buttons under and none is made,
  // although all three ids are given.
  manager_->AddTableButtons("missing", 1, 2, 3);
  EXPECT_EQ(manager_->Registry().size(), before);
}

TEST_F(LayoutTest, RadioGroupsCheckTheFirstAndRefuseUnevenLists) {
  MakePage(400, 300, 120, 20);
  // Two labels with one id: the whole group is refused, title included, so neither the registry
  // nor the cursor changes.
  manager_->AddRadioGroup(u"Mode", {u"Fast", u"Careful"}, {-1}, 4);
  EXPECT_EQ(manager_->Registry().size(), 1u);
  EXPECT_EQ(manager_->CursorY(), 20);

  manager_->AddRadioGroup(u"Mode", {u"Fast", u"Careful"}, {301, 302}, 4);
  auto *fast = dynamic_cast<CButton *>(manager_->FindControl("Fast.Button"));
  auto *careful = dynamic_cast<CButton *>(manager_->FindControl("Careful.Button"));
  ASSERT_NE(fast, nullptr);
  ASSERT_NE(careful, nullptr);
  EXPECT_EQ(fast->GetCheck(), BST_CHECKED);
  EXPECT_EQ(careful->GetCheck(), BST_UNCHECKED);
  // In Windows a group runs from a control with WS_GROUP to the next one that has it. The style on
  // the first button alone keeps both in one group, where checking one clears the other.
  EXPECT_TRUE(fast->GetStyle() & WS_GROUP);
  EXPECT_FALSE(careful->GetStyle() & WS_GROUP);
  EXPECT_EQ(RectOf(careful).top, 20 + 25);
  EXPECT_EQ(manager_->CursorY(), 20 + 2 * 25 + 8);
  EXPECT_NE(manager_->FindControl("Mode"), nullptr);
  EXPECT_EQ(RectOf("Mode").top, 20 + 3);
}

TEST_F(LayoutTest, RadioChoicesAdvanceByTheTallestDescription) {
  MakePage(400, 300, 120, 20);
  KVTypeRef choices = KVArrayCreateStandard();
  KVTypeRef one = nullptr, two = nullptr;
  ASSERT_EQ(CreateRadioChoiceInfo(
                &one, "Create", 401,
                "Make a new network here, for every one of your computers and every other device", 501),
            0);
  ASSERT_EQ(CreateRadioChoiceInfo(&two, "Join", 402, "Join one", -1), 0);
  KVArrayAppendValue(choices, one);
  KVArrayAppendValue(choices, two);
  // The test gives up its references here, so the array must keep both choices alive until
  // AddRadioChoices has read them.
  KVRelease(one);
  KVRelease(two);
  KVTypeRef missing = nullptr;
  EXPECT_EQ(CreateRadioChoiceInfo(&missing, nullptr, 1, "x", -1), kParamErr);

  manager_->AddRadioChoices(u"", choices, 5, 0);
  KVRelease(choices);
  CWnd *create = manager_->FindControl("Create.Button");
  CWnd *createText = manager_->FindControl("Create.TextBlock");
  CWnd *join = manager_->FindControl("Join.Button");
  ASSERT_NE(create, nullptr);
  ASSERT_NE(createText, nullptr);
  ASSERT_NE(join, nullptr);
  EXPECT_EQ(createText->GetDlgCtrlID(), 501u);
  EXPECT_EQ(create->GetDlgCtrlID(), 401u);
  // No group label: the buttons start at 20, descriptions at 40.
  EXPECT_EQ(RectOf(create).left, 20);
  EXPECT_EQ(RectOf(createText).left, 40);
  int32_t tallest = RectOf(createText).Height();
  // The 79 characters are 474 px, wider than the whole 400 px page, so they cannot fit on one 13
  // px line.
  EXPECT_GT(tallest, 13) << "the first description wraps";
  // One choice takes 21 for its button, the height of its description and the 5 passed as spacing.
  // After the last choice 8 takes the place of the 5.
  EXPECT_EQ(RectOf(join).top, 20 + 21 + tallest + 5);
  int32_t joinText = RectOf("Join.TextBlock").Height();
  EXPECT_EQ(manager_->CursorY(), RectOf(join).top + 21 + joinText + 8);
  // The buttons and descriptions stand left of the column, so this checks that the column is back
  // at 120 with its width of 400 - 120.
  EXPECT_EQ(manager_->ColumnX(), 120);
  EXPECT_EQ(manager_->ColumnWidth(), 280);
}

TEST_F(LayoutTest, ErrorArrowsBesideAPropertyOrAtTheMargin) {
  MakePage(300, 200, 120, 20);
  CWnd *popup = manager_->AddPopup("raNm", true, nullptr, -1, false);
  // The arrow is 16 px square. It starts 10 past the popup, the 2 passed included, and its top is
  // 20 plus the 3 passed.
  CWnd *arrow = manager_->AddErrorArrowForCode(C("raNm"), true, 2, 3, -1);
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(RectOf(arrow), CRect(RectOf(popup).right + 10, 23, RectOf(popup).right + 26, 39));
  EXPECT_EQ(manager_->AddErrorArrowForCode(C("raNm"), true, 0, 0, -1), arrow) << "one arrow per name";
  EXPECT_EQ(manager_->AddErrorArrowForCode(C("raMd"), true, 0, 0, -1), nullptr) << "nothing to stand beside";
  // With false no control of that name is needed: the arrow goes to the column's left edge and to
  // the cursor plus 4.
  CWnd *atMargin = manager_->AddErrorArrowForCode(C("raMd"), false, 0, 4, -1);
  ASSERT_NE(atMargin, nullptr);
  EXPECT_EQ(RectOf(atMargin).TopLeft(), CPoint(120, 24));
  EXPECT_EQ(manager_->CursorY(), 20);
}

TEST_F(LayoutTest, ProgressBarsAndNumberFields) {
  MakePage(300, 200, 120, 20);
  CWnd *bar = manager_->AddProgressBar("Maintenance", 500, 28995);
  EXPECT_EQ(manager_->FindControl("Maintenance.Progress"), bar);
  // The bar ignores the column and runs from edge to edge of the page.
  EXPECT_EQ(RectOf(bar), CRect(0, 20, 300, 40));
  EXPECT_EQ(manager_->CursorY(), 42);
  // The fields are named from 1 and numbered on from 700, so "pin.2" has id 701. Each is 20 wide
  // and starts 22 after the one before: the third at 120 + 2 * 22 = 164.
  manager_->AddNumberFieldRow("pin", nullptr, 3, 700);
  EXPECT_EQ(RectOf("pin.3"), CRect(120 + 44, 42, 120 + 64, 62));
  EXPECT_EQ(manager_->FindControl("pin.2")->GetDlgCtrlID(), 701u);
  // The row moves the cursor by 8, from 42 to 50, not by the fields' height of 20.
  EXPECT_EQ(manager_->CursorY(), 50);
  LayoutEntry entry;
  ASSERT_TRUE(manager_->FindEntry("pin.1", &entry));
  EXPECT_EQ(entry.kind, kControlNumberField);
}

TEST_F(LayoutTest, APopupWithItsLabel) {
  MakePage(300, 200, 120, 20);
  CComboBox *popup = manager_->AddLabeledPopup("raMd", u"Mode", true, nullptr, -1, true);
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(RectOf(popup).TopLeft(), CPoint(120, 20));
  EXPECT_EQ(RectOf(popup).Width(), 180);
  EXPECT_EQ(RectOf("raMd.Label").top, 24);
  EXPECT_EQ(manager_->CursorY(), 54);
  LayoutEntry entry;
  ASSERT_TRUE(manager_->FindEntry("raMd", &entry));
  EXPECT_EQ(entry.kind, kControlPopupList);
  ASSERT_TRUE(manager_->FindEntry("raMd.Label", &entry));
  EXPECT_EQ(entry.kind, kControlValueText);
  CComboBox *editable = manager_->AddPopup("raNm", false, nullptr, -1, false);
  ASSERT_TRUE(manager_->FindEntry("raNm", &entry));
  EXPECT_EQ(entry.kind, kControlComboBox);
  // CBS_DROPDOWNLIST (3) contains the bit of CBS_DROPDOWN (2), so both bits are compared; testing
  // the one bit would also accept a popup list.
  EXPECT_EQ(editable->GetStyle() & 0x3, CBS_DROPDOWN);
}

// Only a colon at the very end counts: "Time: now" still gets one, and an empty text becomes a
// lone colon.
TEST(LayoutLabelColonTest, AppendsTheColonOnce) {
  const std::pair<const char16_t *, const char16_t *> cases[] = {
      {u"Name", u"Name:"}, {u"Name:", u"Name:"}, {u"", u":"}, {u"Time: now", u"Time: now:"}};
  for (const auto &[text, expected] : cases) {
    CString label(text);
    WDLayoutManager::AppendLabelColon(&label);
    EXPECT_EQ(label.ToUtf8(), CString(expected).ToUtf8());
  }
}

// The label's 36 px set the list's left edge at 36 + 75 = 111, and the label ends 10 before it.
// The column and label width must be 120 and 70 again afterwards, or the next row would be placed
// by this list's label.
TEST_F(LayoutTest, AListWithALabelMovesTheColumnForItselfOnly) {
  MakePage(400, 300, 120, 20);
  CListCtrl *list = manager_->AddListControl("disks", u"Disks", -1);  // "Disks:" is 36 px
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(RectOf(list), CRect(36 + 75, 20, 400 - 30, 160));
  EXPECT_EQ(RectOf("disks.Label").right, 36 + 75 - 10);
  EXPECT_EQ(manager_->ColumnX(), 120);
  EXPECT_EQ(manager_->LabelWidth(), 70);
  EXPECT_EQ(manager_->CursorY(), 160);
  LayoutEntry entry;
  ASSERT_TRUE(manager_->FindEntry("disks", &entry));
  EXPECT_EQ(entry.kind, kControlList);
  EXPECT_EQ(list->GetExtendedStyle() & LVS_EX_FULLROWSELECT, LVS_EX_FULLROWSELECT);
}

// The picker is hidden although the style passed has WS_VISIBLE, so its caller has to show it. The
// cursor moves to 8 below the rectangle, whereas a push button in a rectangle leaves it alone.
TEST_F(LayoutTest, ADateTimePickerIsLeftHiddenForItsCaller) {
  MakePage(300, 200, 120, 20);
  CRect place(120, 20, 300, 40);
  CDateTimeCtrl *picker =
      manager_->AddDateTimePicker("time", WS_CHILD | WS_VISIBLE | WS_TABSTOP, place, 4242);
  ASSERT_NE(picker, nullptr);
  EXPECT_FALSE(picker->IsWindowVisible());
  EXPECT_EQ(picker->GetDlgCtrlID(), 4242u);
  EXPECT_EQ(RectOf(picker), place);
  EXPECT_EQ(manager_->CursorY(), 48);
  LayoutEntry entry;
  ASSERT_TRUE(manager_->FindEntry("time", &entry));
  EXPECT_EQ(entry.kind, kControlDateTime);
}

// A check box breaks its text in the room beside its indicator: in the
// screen's fonts, a label needing two or more lines gets the height for all
// of them at every width of the column.
TEST_F(LayoutTest, AWrappedCheckBoxGetsTheHeightOfEveryLineItDraws) {
  ui::SetTextMetrics(nullptr);
  const char16_t *const texts[] = {u"Share disks over the Internet using Tallyho",
                                   u"Allow this network to be extended by other base stations",
                                   u"wireless wireless wireless wireless"};
  for (const char16_t *text : texts) {
    // The box's room is the page's width - 120 (the column at 100, the
    // right inset 20): from far too narrow for one line to wide enough.
    for (int32_t pageWidth = 200; pageWidth <= 480; pageWidth += 3) {
      MakePage(pageWidth, 300, 100, 20);
      CButton *box = manager_->AddCheckbox("share", text, nullptr, -1, false);
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(ui::test::ShowsWholeText(box)) << TextOf(box) << " in a page " << pageWidth << " wide, "
                                                 << RectOf(box).Width() << "x" << RectOf(box).Height();
      // The next control is placed at the cursor, so the cursor must have passed the box whatever
      // number of lines it took.
      EXPECT_GE(manager_->CursorY(), RectOf(box).bottom) << "the next row overlaps the box";
      manager_.reset();
    }
  }
}

// The other cases count fixed-width characters; here the screen's fonts measure
// the text, as the check box draws it.
TEST_F(LayoutTest, CheckBoxesAndCheckBoxLabelsShowTheirWholeTextInTheScreenFonts) {
  ui::SetTextMetrics(nullptr);
  const char16_t *const texts[] = {u"5 GHz Network Name", u"Use dynamic global hostname",
                                   u"Share USB Devices over WAN"};
  for (const char16_t *text : texts) {
    for (bool label : {true, false}) {
      MakePage(495, 300, 250, 20);
      CButton *box = label ? manager_->AddCheckboxLabel("raNm", text, 2, true, 28963)
                           : manager_->AddCheckbox("bsUS", text, nullptr, -1, false);
      ASSERT_NE(box, nullptr);
      EXPECT_TRUE(ui::test::ShowsWholeText(box)) << TextOf(box);
      // A wrapped box could still show its whole text, so the height is checked too: 18 is the
      // height of a one-line box.
      EXPECT_EQ(RectOf(box).Height(), 18) << TextOf(box) << " wraps";
      manager_.reset();
    }
  }
}
