// Message boxes show the system icon of their style left of the text.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/ui.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

// Opens a real message box for each icon style and looks inside it while it is up. A callback
// queued before MessageBoxW finds the icon and the text among the box's children, saves a
// screenshot and presses a button, which lets the call return. The checks on the handle and the
// two rectangles follow after that. They compare icon handles directly, which works because system
// icons are shared: loading one twice gives the same handle.
constexpr UINT kBoxTextId = 0xFFFF;

// The icon a static child of the box shows, and where; null when none does.
HICON ShownIcon(CDialog *box, CRect *place) {
  // Walks the box's direct children in sibling order and stops at the first with an icon; *place
  // is left untouched when there is none.
  for (CWnd *child = box->GetWindow(GW_CHILD); child; child = child->GetWindow(GW_HWNDNEXT)) {
    auto icon = reinterpret_cast<HICON>(child->SendMessage(STM_GETICON));
    if (!icon) continue;
    child->GetWindowRect(place);
    box->ScreenToClient(place);
    return icon;
  }
  return nullptr;
}

class MessageBoxIconTest : public UiTest {};

TEST_F(MessageBoxIconTest, EachIconStyleShowsItsSystemIconBesideTheText) {
  struct Case {
    const char *name;
    UINT type;
    LPCWSTR icon;  // null: no icon
  } cases[] = {
      {"error", MB_OK | MB_ICONERROR, IDI_ERROR},
      {"question", MB_YESNO | MB_ICONQUESTION, IDI_QUESTION},
      {"warning", MB_OKCANCEL | MB_ICONWARNING, IDI_WARNING},
      {"information", MB_OK | MB_ICONINFORMATION, IDI_INFORMATION},
      {"plain", MB_OK, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    HICON expected = c.icon ? LoadIconW(nullptr, c.icon) : nullptr;
    if (c.icon) {
      ASSERT_NE(expected, nullptr) << "the style has no picture for it";
    }
    // Reset for each case, so the plain box is compared with null and not with the icon of the box
    // before it.
    HICON shown = nullptr;
    CRect iconPlace;
    CRect textPlace;
    ui::test::OnNextModal([&](CDialog *box) {
      shown = ShownIcon(box, &iconPlace);
      box->GetDlgItem(kBoxTextId)->GetWindowRect(&textPlace);
      box->ScreenToClient(&textPlace);
      ui::test::Screenshot(box, ScreenshotFile(std::string("message_box_") + c.name + ".png"));
      // The mask drops the icon bits, leaving the button set: MB_YESNO | MB_ICONQUESTION is 0x24
      // and masks to 4, MB_YESNO. That box has no OK button, so it is answered with Yes.
      ui::test::Click(box->GetDlgItem((c.type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK));
    });
    MessageBoxW(nullptr, u"The base station did not accept the password.", u"Wendock", c.type);
    EXPECT_EQ(shown, expected);
    if (shown) {
      EXPECT_LE(iconPlace.right, textPlace.left) << "the icon stands left of the text";
      EXPECT_GE(iconPlace.Width(), 32);
      EXPECT_GE(iconPlace.Height(), 32);
    }
  }
}

// IDI_HAND and IDI_ERROR are two names for one icon, so their handles must be equal.
TEST_F(MessageBoxIconTest, SystemIconsAreSharedAndDistinct) {
  HICON error = LoadIconW(nullptr, IDI_ERROR);
  EXPECT_EQ(LoadIconW(nullptr, IDI_HAND), error);
  EXPECT_NE(LoadIconW(nullptr, IDI_WARNING), error);
  EXPECT_NE(LoadIconW(nullptr, IDI_INFORMATION), LoadIconW(nullptr, IDI_QUESTION));
}

}  // namespace
