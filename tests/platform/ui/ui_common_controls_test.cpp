// Toolbars (the section toolbar's check group of 32x32 icons), trees with
// refusable selection changes, date and time fields in the platform's
// picture formats, image lists and PNG pictures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/res/res.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/temp_folder.h"
#include "tests/support/temp_user_folders.h"

namespace {

// Tests toolbars, trees, date pickers and PNG pictures, mostly as children of one parent window
// that writes commands and notifications down as text. The fixture makes that window before each
// test and destroys it afterwards. The tests act on the controls by direct calls or by simulated
// clicks, then compare the recorded strings, a control's dump or its pixels with what they expect.
// The PNG test draws on canvases of its own.
constexpr UINT kToolbarId = 5100;
constexpr UINT kTreeId = 1414;
constexpr UINT kPickerId = 28980;
constexpr COLORREF kWhite = RGB(255, 255, 255);

// The parent records commands and notifications; refuses tree changes when told.
class Host : public CWnd {
 public:
  std::vector<std::string> events;
  bool refuseTree = false;

  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override {
    // lParam carries the handle of the control that sent the command; the source is checked for
    // null before its id is read. A click on button 5102 is recorded as "command 5102 from
    // toolbar".
    CWnd *source = CWnd::FromHandle(reinterpret_cast<HWND>(lParam));
    events.push_back("command " + std::to_string(LOWORD(wParam)) +
                     (source && source->GetDlgCtrlID() == kToolbarId ? " from toolbar" : ""));
    return TRUE;
  }
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT *result) override {
    auto *header = reinterpret_cast<NMHDR *>(lParam);
    if (header->code == TVN_SELCHANGINGW || header->code == TVN_SELCHANGEDW) {
      auto *change = reinterpret_cast<NMTREEVIEWW *>(lParam);
      // Writes the item data of the old and new items and then the cause: "changing 2>3 by 1" is a
      // mouse click that would move the selection from item 2 to item 3. A 0 in place of an item's
      // data means no item, and "by 0" a change made by the program.
      events.push_back(std::string(header->code == TVN_SELCHANGINGW ? "changing " : "changed ") +
                       std::to_string(change->itemOld.lParam) + ">" + std::to_string(change->itemNew.lParam) +
                       " by " + std::to_string(change->action));
      *result = header->code == TVN_SELCHANGINGW && refuseTree;
      return TRUE;
    }
    if (header->code == DTN_DATETIMECHANGE) events.push_back("time changed");
    return FALSE;
  }
};

class CommonControlsTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ASSERT_TRUE(
        host.CreateEx(0, nullptr, u"host", WS_OVERLAPPED | WS_CAPTION, CRect(0, 0, 600, 400), nullptr, 0));
    host.ShowWindow(SW_SHOW);
  }
  void TearDown() override {
    // Undone in the reverse order of SetUp, so the window goes before the base fixture is torn
    // down.
    host.DestroyWindow();
    UiTest::TearDown();
  }
  Host host;
};

// The six sections, the third hidden, as the main window's toolbar has them.
struct Section {
  int command;
  const char16_t *label;
  UINT icon;
  BYTE state;
};
// The hidden section still takes an index: Music is button 2 and Printers button 3, though
// Printers is drawn right after Internet.
const Section kSections[] = {{5101, u"Wendock", 129, TBSTATE_ENABLED},
                             {5102, u"Internet", 533, TBSTATE_ENABLED},
                             {5103, u"Music", 227, TBSTATE_ENABLED | TBSTATE_HIDDEN},
                             {5104, u"Printers", 249, TBSTATE_ENABLED},
                             {5105, u"Drives", 534, TBSTATE_ENABLED},
                             {5106, u"Advanced", 505, TBSTATE_ENABLED}};

// The sections on a toolbar of the host, their icons in images.
void AddSections(CToolBarCtrl &toolbar, CWnd *host, CImageList &images) {
  ASSERT_TRUE(toolbar.Create(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER,
                             CRect(0, 0, 560, 60), host, kToolbarId));
  // Room for five images, growing by one, so the sixth icon makes the list grow; the count checked
  // below proves that it did.
  ASSERT_TRUE(images.Create(32, 32, ILC_COLOR32, 5, 1));
  std::vector<TBBUTTON> buttons;
  for (const Section &section : kSections) {
    // Add gives the image's index and AddString the text's; the button stores these two numbers
    // and not the icon or the text.
    int image = images.Add(LoadIconResource(section.icon, 32));
    buttons.push_back(TBBUTTON{
        image, section.command, section.state, BTNS_CHECKGROUP, {}, 0, toolbar.AddString(section.label)});
  }
  EXPECT_EQ(images.GetImageCount(), 6);
  // The list is the caller's object and stays in scope until after the test has destroyed the
  // toolbar's window.
  toolbar.SetImageList(&images);
  ASSERT_TRUE(toolbar.AddButtons(static_cast<int>(buttons.size()), buttons.data()));
  ui::test::Pump();
}

// The bytes of a picture of window.
std::string Picture(CWnd *window, const std::string &name) {
  const std::string path = ScreenshotFile(name);
  EXPECT_TRUE(ui::test::Screenshot(window, path));
  return ReadFileText(path);
}

TEST_F(CommonControlsTest, ASectionToolbarChecksOneButtonOfItsGroupAndSkipsHiddenOnes) {
  CToolBarCtrl toolbar;
  CImageList images;
  // A failed ASSERT inside AddSections leaves only that function; this wrapper ends the test too.
  ASSERT_NO_FATAL_FAILURE(AddSections(toolbar, &host, images));

  EXPECT_TRUE(ui::test::ClickToolbarButton(&toolbar, 5102));
  EXPECT_EQ(host.events, std::vector<std::string>{"command 5102 from toolbar"});
  EXPECT_TRUE(toolbar.IsButtonChecked(5102));
  // Checked by the program, so the click that follows must clear a check that no click made.
  toolbar.CheckButton(5105);
  ui::test::ClickToolbarButton(&toolbar, 5101);
  EXPECT_TRUE(toolbar.IsButtonChecked(5101));
  EXPECT_FALSE(toolbar.IsButtonChecked(5105)) << "one checked button per group";
  EXPECT_FALSE(ui::test::ClickToolbarButton(&toolbar, 5103)) << "hidden";

  CRect internet;
  CRect printers;
  // GetItemRect takes a button's index, not its command: 1 is Internet and 3 is Printers.
  toolbar.GetItemRect(1, &internet);
  toolbar.GetItemRect(3, &printers);
  EXPECT_EQ(printers.left, internet.right) << "the hidden button takes no room";
  EXPECT_GE(internet.Width(), 32);
  ui::test::MoveMouse(&toolbar, printers.CenterPoint());
  EXPECT_EQ(ui::test::ToolTipText(&toolbar), u"Printers") << "a button's text is its tip";

  toolbar.EnableButton(5106, FALSE);
  // Drops the commands of the earlier clicks, so that an empty list shows the disabled button sent
  // none.
  host.events.clear();
  ui::test::ClickToolbarButton(&toolbar, 5106);
  EXPECT_TRUE(host.events.empty()) << "a disabled button does nothing";

  // Clearing the checked state the way the section toolbar does for an id it lacks.
  for (int i = 0; i < toolbar.GetButtonCount(); ++i) {
    TBBUTTON button{};
    toolbar.GetButton(i, &button);
    // Takes away the checked bit alone, so a button keeps its enabled and hidden bits: an enabled
    // and checked state of 5 becomes 4.
    if (button.fsState & TBSTATE_CHECKED)
      toolbar.SetState(button.idCommand, button.fsState & ~TBSTATE_CHECKED);
  }
  EXPECT_FALSE(toolbar.IsButtonChecked(5101));
  // The same least and greatest width leaves the toolbar no choice, so each shown button is
  // exactly 90 wide.
  toolbar.SetButtonWidth(90, 90);
  toolbar.GetItemRect(0, &internet);
  EXPECT_EQ(internet.Width(), 90);
  std::string dump = ui::test::Dump(&toolbar);
  EXPECT_NE(dump.find("5103 Music hidden|5104 Printers|5105 Drives|5106 Advanced disabled"),
            std::string::npos)
      << dump;
  toolbar.DestroyWindow();
}

// A toolbar in a window waiting under a modal one is drawn as one whose
// buttons are all disabled.
TEST_F(CommonControlsTest, AToolbarInADisabledWindowIsDrawnDisabled) {
  CToolBarCtrl toolbar;
  CImageList images;
  ASSERT_NO_FATAL_FAILURE(AddSections(toolbar, &host, images));
  const std::string enabled = Picture(&toolbar, "toolbar-enabled.png");
  // Only the parent is disabled here; the buttons keep their own enabled states, so the grey look
  // has to come from the window.
  host.EnableWindow(FALSE);
  ui::test::Pump();
  const std::string inDisabledWindow = Picture(&toolbar, "toolbar-in-disabled-window.png");
  // Enabled again before the third picture, so that picture shows the effect of the buttons'
  // states alone.
  host.EnableWindow(TRUE);
  for (const Section &section : kSections) toolbar.EnableButton(section.command, FALSE);
  ui::test::Pump();
  const std::string buttonsDisabled = Picture(&toolbar, "toolbar-buttons-disabled.png");
  // Without this difference the next comparison would prove nothing, since it would also hold if
  // disabled buttons looked like enabled ones.
  EXPECT_NE(enabled, buttonsDisabled);
  // Compared inside EXPECT_TRUE, so that a failure prints the message and not the bytes of two
  // pictures.
  EXPECT_TRUE(inDisabledWindow == buttonsDisabled) << "drawn in full colour in a disabled window";
  toolbar.DestroyWindow();
}

TEST_F(CommonControlsTest, ARenamedToolbarButtonKeepsOneSlotForItsText) {
  CToolBarCtrl toolbar;
  ASSERT_TRUE(toolbar.Create(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT, CRect(0, 0, 560, 60), &host, kToolbarId));
  // Both buttons show one added string at first.
  const INT_PTR shared = toolbar.AddString(u"Printers");
  // With one string index in both buttons, a rename that overwrote the shared text would change
  // 5105 as well.
  TBBUTTON buttons[] = {{0, 5104, TBSTATE_ENABLED, BTNS_CHECKGROUP, {}, 0, shared},
                        {1, 5105, TBSTATE_ENABLED, BTNS_CHECKGROUP, {}, 0, shared}};
  ASSERT_TRUE(toolbar.AddButtons(2, buttons));
  std::vector<INT_PTR> slots;
  // The second name equals the shared string's text, yet the button must stay in the slot it took
  // at the first rename.
  for (const char16_t *name : {u"Printers & Disks", u"Printers", u"Printers & Disks", u"Disks"}) {
    TBBUTTONINFOW info{};
    info.cbSize = sizeof(TBBUTTONINFOW);
    // Only the text is marked as valid, so the zeros in the other fields are not applied to the
    // button.
    info.dwMask = TBIF_TEXT;
    info.pszText = const_cast<LPWSTR>(name);
    ASSERT_TRUE(toolbar.SetButtonInfo(5104, &info));
    TBBUTTON renamed{};
    toolbar.GetButton(0, &renamed);
    slots.push_back(renamed.iString);
  }
  // All four renames must give the index of the first one, and the check after it makes sure that
  // this is not the shared slot.
  EXPECT_EQ(slots, std::vector<INT_PTR>(4, slots[0])) << "each new text took a new slot";
  EXPECT_NE(slots[0], shared);
  std::string dump = ui::test::Dump(&toolbar);
  EXPECT_NE(dump.find("5104 Disks|5105 Printers"), std::string::npos) << dump;
  toolbar.DestroyWindow();
}

TEST_F(CommonControlsTest, TreeSelectionChangesAreOfferedFirstAndReported) {
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_SHOWSELALWAYS, CRect(0, 0, 300, 200),
                          &host, kTreeId));
  HTREEITEM disk = tree.InsertItem(u"Disk");
  // The data 1, 2 and 3 name the items in the recorded events; 0 is left free to mean no item.
  tree.SetItemData(disk, 1);
  HTREEITEM first = tree.InsertItem(u"Volume 1", disk);
  tree.SetItemData(first, 2);
  HTREEITEM second = tree.InsertItem(u"Volume 2", disk);
  tree.SetItemData(second, 3);
  tree.Expand(disk, TVE_EXPAND);
  ui::test::Pump();
  EXPECT_EQ(tree.GetCount(), 3u);
  EXPECT_EQ(tree.GetChildItem(disk), first);
  EXPECT_EQ(tree.GetNextSiblingItem(first), second);
  EXPECT_EQ(tree.GetParentItem(second), disk);
  EXPECT_EQ(tree.GetItemText(second), CString(u"Volume 2"));

  EXPECT_TRUE(tree.SelectItem(first));
  EXPECT_TRUE(ui::test::ClickTreeItem(&tree, second));
  host.refuseTree = true;
  // A refused call returns false and records "changing" with no "changed" after it. The second
  // volume stays selected, so both refused attempts, this call and the click below, start from 3.
  EXPECT_FALSE(tree.SelectItem(disk));
  ui::test::ClickTreeItem(&tree, first);
  EXPECT_EQ(tree.GetSelectedItem(), second);
  EXPECT_EQ(host.events,
            (std::vector<std::string>{"changing 0>2 by 0", "changed 0>2 by 0", "changing 2>3 by 1",
                                      "changed 2>3 by 1", "changing 3>1 by 0", "changing 3>2 by 1"}));
  host.refuseTree = false;
  EXPECT_TRUE(tree.DeleteItem(first));
  EXPECT_EQ(tree.GetCount(), 2u);
  // The handle is now stale, and the calls below must each notice that and fail: no selection, no
  // data set, an empty text and no child.
  EXPECT_FALSE(tree.SelectItem(first)) << "a deleted item's handle is no item";
  EXPECT_FALSE(tree.SetItemData(first, 9));
  EXPECT_TRUE(tree.GetItemText(first).IsEmpty());
  EXPECT_EQ(tree.InsertItem(u"orphan", first), nullptr) << "no parent";
  host.events.clear();
  EXPECT_TRUE(tree.DeleteAllItems());
  EXPECT_EQ(tree.GetCount(), 0u);
  // Volume 2 was still selected, so emptying the tree moves the selection from 3 to no item and
  // reports it in the usual two steps.
  EXPECT_EQ(host.events, (std::vector<std::string>{"changing 3>0 by 0", "changed 3>0 by 0"}));
  tree.DestroyWindow();
}

TEST_F(CommonControlsTest, DateTimePickersShowThePlatformsPictureFormats) {
  struct Case {
    std::u16string format;
    std::u16string qt;
  };
  // Only the marker for morning and afternoon differs: tt becomes AP and t becomes A. Quoted text
  // is kept as it is, so the t within 'it''s' is not taken for a marker.
  for (const Case &c :
       {Case{u"hh':'mm tt", u"hh':'mm AP"}, Case{u"HH:mm:ss", u"HH:mm:ss"}, Case{u"h t", u"h A"},
        Case{u"dd MMM yyyy", u"dd MMM yyyy"}, Case{u"'it''s' HH", u"'it''s' HH"}}) {
    EXPECT_EQ(ui::QtDateTimeFormat(c.format), c.qt) << Utf16ToUtf8(c.format);
  }
  CDateTimeCtrl picker;
  ASSERT_TRUE(picker.Create(WS_CHILD | WS_VISIBLE | DTS_TIMEFORMAT, CRect(0, 0, 120, 24), &host, kPickerId));
  picker.SetFormat(u"HH':'mm");
  // The third field is the day of the week, so this is Monday 14 December 2026 at 21:05.
  SYSTEMTIME time{2026, 12, 1, 14, 21, 5, 0, 0};
  EXPECT_TRUE(picker.SetTime(&time));
  EXPECT_TRUE(host.events.empty()) << "the program's change is not reported";
  SYSTEMTIME read{};
  EXPECT_EQ(picker.GetTime(&read), GDT_VALID);
  EXPECT_EQ(read.wHour, 21);
  EXPECT_EQ(read.wMinute, 5);
  std::string dump = ui::test::Dump(&picker);
  // The minute 5 shows as 05 because mm asks for two digits, and the quoted colon appears without
  // its quotes.
  EXPECT_NE(dump.find("value=\"21:05\""), std::string::npos) << dump;
  picker.DestroyWindow();
}

TEST_F(CommonControlsTest, PngPicturesLoadFromResourceBytesAndDrawAtTheirSize) {
  std::vector<uint8_t> png = res::LoadIconPng(129, 48);
  ASSERT_FALSE(png.empty());
  PngImage image;
  EXPECT_EQ(image.Load(png.data(), png.size()), kPngOk);
  EXPECT_EQ(image.GetWidth(), 48u);
  EXPECT_EQ(image.GetHeight(), 48u);

  // Some ink inside the drawn square, none just beyond it.
  auto inked = [](ui::test::Canvas &canvas, const CRect &area) {
    // The right and bottom edges are not included, as is usual for a CRect: an area from 10 to 58
    // covers the pixels 10 to 57.
    for (int y = area.top; y < area.bottom; ++y) {
      for (int x = area.left; x < area.right; ++x) {
        if (canvas.Pixel(x, y) != kWhite) return true;
      }
    }
    return false;
  };
  // A size of -1 draws the picture at its own 48 pixels; 96 stretches it to double that.
  for (int size : {-1, 96}) {
    int drawn = size < 0 ? 48 : size;
    ui::test::Canvas canvas(120, 120);
    ASSERT_TRUE(image.Draw(canvas.Dc(), 10, 10, size, size));
    EXPECT_TRUE(inked(canvas, CRect(10, 10, 10 + drawn, 10 + drawn))) << drawn;
    // One column at the edge is left unchecked: at size 48 the square covers 10 to 57, and the
    // search for stray ink starts at 59.
    EXPECT_FALSE(inked(canvas, CRect(10 + drawn + 1, 0, 120, 120))) << drawn;
    EXPECT_FALSE(inked(canvas, CRect(0, 10 + drawn + 1, 120, 120))) << drawn;
  }

  const uint8_t garbage[] = {1, 2, 3, 4};
  // A failed load also drops the picture loaded before, so the last Draw has nothing to show and
  // returns false.
  EXPECT_EQ(image.Load(garbage, sizeof garbage), kPngUnknownImageFormat);
  EXPECT_FALSE(image.IsLoaded());
  EXPECT_EQ(image.Load(nullptr, 0), kPngInvalidParameter);
  ui::test::Canvas canvas(10, 10);
  EXPECT_FALSE(image.Draw(canvas.Dc(), 0, 0));
}

}  // namespace
