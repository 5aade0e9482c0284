// Common dialogs and the shell's pieces: file dialogs with a caller's extra
// check box and text, filters and default extensions; message boxes answered
// by modal handlers; the clipboard; the notification-area icon.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/ui.h"
#include "platform/ui/ui_test_controls.h"
#include "tests/platform/ui/save_dialog_with_box.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/temp_user_folders.h"

namespace {

// Drives the modal dialogs, the clipboard and the notification-area icon through the calls a
// program would make, and checks what comes back. DoModal and MessageBoxW block, so a modal test
// first hands a handler to ui::test::OnNextModal, and that handler plays the user while the dialog
// is up; the results are checked once the blocking call returns. The tray test instead has a
// window of its own, whose message map records the clicks sent to it.
constexpr UINT kTrayMessage = 1280;
// Equal to kTrayMessage, but compared with something else: OnTray checks it against wParam, while
// kTrayMessage is the message number in the map.
constexpr UINT kTrayId = 1280;

class DialogsTest : public UiTest {
 protected:
  TempUserFolders folders;
};

// A filter is read as pairs of description and patterns. The semicolons of "*.txt;*.log" become
// blanks, a description that already ends in its pattern does not get it twice, and a description
// without patterns gives no filter.
TEST_F(DialogsTest, FiltersOfThePlatformsFormBecomeQtNameFilters) {
  struct Case {
    std::u16string filter;
    std::vector<std::u16string> qt;
  };
  std::vector<Case> cases = {
      {u"Property List Configuration file (*.baseconfig)|*.baseconfig|",
       {u"Property List Configuration file (*.baseconfig)"}},
      {u"Text|*.txt;*.log|All files|*.*||", {u"Text (*.txt *.log)", u"All files (*.*)"}},
      {u"", {}},
      {u"Dangling|", {}},
  };
  for (const Case &c : cases) EXPECT_EQ(ui::QtNameFilters(c.filter), c.qt) << Utf16ToUtf8(c.filter);
}

TEST_F(DialogsTest, ASaveDialogCarriesTheCallersControlsAndAddsTheDefaultExtension) {
  SaveDialogWithBox dialog(u"station.baseconfig",
                         u"Property List Configuration file (*.baseconfig)|*.baseconfig|");
  // Has no extension, so the ".baseconfig" found in the path afterwards can only be the default
  // one.
  std::u16string target = Utf8ToUtf16(folders.root()) + u"/Base Station";
  ui::test::OnNextModal([&](CDialog *shown) {
    ASSERT_EQ(ui::test::FileDialogOf(shown), &dialog);
    // The dialog object is a child of the window shown, so the extra controls are looked up on
    // shown and not on dialog.
    EXPECT_EQ(dialog.GetParent(), shown);
    EXPECT_FALSE(dialog.comboPlace.IsRectEmpty()) << "the file-type box's place";
    CWnd *box = shown->GetDlgItem(kSaveDialogBoxId);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->IsWindowVisible());
    CRect frame;
    shown->GetClientRect(&frame);
    CRect description;
    shown->GetDlgItem(kSaveDialogTextId)->GetWindowRect(&description);
    // GetWindowRect gives screen coordinates; they must be made relative to the client area before
    // being compared with frame.
    shown->ScreenToClient(&description);
    EXPECT_GE(frame.bottom, description.bottom + 20) << "the dialog grew";
    ui::test::Click(box);
    ui::test::AcceptFileName(shown, target);
  });
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetPathName(), CString((target + u".baseconfig").c_str()));
  EXPECT_EQ(dialog.GetFileExt(), CString(u"baseconfig"));
  EXPECT_EQ(dialog.GetFileTitle(), CString(u"Base Station"));
  EXPECT_EQ(dialog.encrypt, BST_UNCHECKED);
}

TEST_F(DialogsTest, OpenDialogsReturnAnExistingFileOrCancel) {
  std::string existing = folders.root() + "/saved.baseconfig";
  // OFN_FILEMUSTEXIST below accepts only a file that is there, so it is written first.
  WriteFileText(existing, "<plist/>");
  struct Case {
    const char *name;
    bool cancel;
    INT_PTR result;
  };
  for (const Case &c : {Case{"chosen", false, IDOK}, Case{"cancelled", true, IDCANCEL}}) {
    SCOPED_TRACE(c.name);
    CFileDialog open(TRUE, nullptr, nullptr, OFN_FILEMUSTEXIST, u"Configurations|*.baseconfig|All|*.*||");
    ui::test::OnNextModal([&](CDialog *shown) {
      if (c.cancel) {
        ui::test::CancelFileDialog(shown);
      } else {
        ui::test::AcceptFileName(shown, Utf8ToUtf16(existing));
      }
    });
    EXPECT_EQ(open.DoModal(), c.result);
    EXPECT_EQ(open.GetFileName(), CString(c.cancel ? u"" : u"saved.baseconfig"));
  }
}

TEST_F(DialogsTest, MessageBoxesEndWithTheButtonChosenOrEscape) {
  struct Case {
    const char *name;
    UINT type;
    std::function<void(CDialog *)> answer;
    int result;
  };
  // Escape answers IDCANCEL where there is a Cancel button and IDOK where OK is the only button.
  std::vector<Case> cases = {
      {"Yes/No: No", MB_YESNO | MB_ICONQUESTION, [](CDialog *box) { ui::test::Click(box->GetDlgItem(IDNO)); },
       IDNO},
      {"OK alone: Escape", MB_OK, [](CDialog *box) { ui::test::Type(box, u"\x1b"); }, IDOK},
      {"Yes/No/Cancel: Escape", MB_YESNOCANCEL, [](CDialog *box) { ui::test::Type(box, u"\x1b"); }, IDCANCEL},
      {"OK/Cancel: Enter takes the second default", MB_OKCANCEL | MB_DEFBUTTON2,
       [](CDialog *box) { ui::test::Type(box->GetDlgItem(IDCANCEL), u"\r"); }, IDCANCEL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string text;
    ui::test::OnNextModal([&](CDialog *box) {
      CString shown;
      // The message text sits in the control with this id. It is read before the answer, since the
      // answer ends the box.
      box->GetDlgItem(0xFFFF)->GetWindowText(shown);
      text = Utf16ToUtf8(shown.Str());
      c.answer(box);
    });
    EXPECT_EQ(MessageBoxW(nullptr, u"Restart the base station?", u"Wendock", c.type), c.result);
    EXPECT_EQ(text, "Restart the base station?");
  }
  // Of the four boxes only the first has an icon flag, so the total is one.
  EXPECT_EQ(ui::test::BeepCount(), 1) << "the question's icon sounds";
}

TEST_F(DialogsTest, TheClipboardHoldsUnicodeTextOrAPicture) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EXPECT_FALSE(OpenClipboard(nullptr)) << "open once";
  EmptyClipboard();
  std::u16string text = u"00:11:22:aa:bb:cc";
  // CF_UNICODETEXT ends with a null character, so 17 characters need (17 + 1) * 2 = 36 bytes. The
  // block must be moveable, and after SetClipboardData succeeds it belongs to the clipboard, which
  // is why the test does not free it.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  std::memcpy(GlobalLock(block), text.c_str(), (text.size() + 1) * sizeof(char16_t));
  GlobalUnlock(block);
  EXPECT_EQ(SetClipboardData(CF_UNICODETEXT, block), block);
  auto *read = static_cast<const char16_t *>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(std::u16string(read), text);

  // Frees the text block, so read must not be used from here on.
  EmptyClipboard();
  SetClipboardData(CF_DIB, GlobalAlloc(GMEM_MOVEABLE, 16));
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_UNICODETEXT));
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr) << "only a picture";
  EXPECT_TRUE(CloseClipboard());
  EXPECT_EQ(GetClipboardData(CF_UNICODETEXT), nullptr) << "closed";
}

class TrayOwner : public CWnd {
 public:
  std::vector<LPARAM> clicks;

 protected:
  // wParam carries the icon's id and lParam the mouse message; a message for another id is
  // ignored.
  LRESULT OnTray(WPARAM id, LPARAM mouse) {
    if (id == kTrayId) clicks.push_back(mouse);
    return 0;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TrayOwner, CWnd)
ON_MESSAGE(kTrayMessage, OnTray)
END_MESSAGE_MAP()

TEST_F(DialogsTest, TheTrayIconReportsClicksToItsWindowUntilRemoved) {
  TrayOwner owner;
  ASSERT_TRUE(owner.CreateEx(0, nullptr, u"", WS_OVERLAPPED, CRect(0, 0, 10, 10), nullptr, 0));
  NOTIFYICONDATAW data{};
  data.cbSize = 952;
  data.hWnd = owner.m_hWnd;
  data.uID = kTrayId;
  // Each flag marks a field as filled in: the callback message, the icon and the tip.
  data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  data.uCallbackMessage = kTrayMessage;
  data.hIcon = LoadIconResource(129, 16);
  std::u16string tip = u"Wendock Base Station Agent";
  // Copies no terminator; the zeroed structure supplies it.
  std::copy(tip.begin(), tip.end(), data.szTip);
  EXPECT_TRUE(Shell_NotifyIconW(NIM_ADD, &data));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_ADD, &data)) << "added twice";
  std::u16string shown;
  EXPECT_TRUE(ui::test::TrayIconTip(owner.m_hWnd, kTrayId, &shown));
  EXPECT_EQ(shown, tip);
  EXPECT_TRUE(ui::test::ClickTrayIcon(owner.m_hWnd, kTrayId));
  // The clicks are compared only after the waiting messages have been delivered to OnTray.
  ui::test::Pump();
  EXPECT_EQ(owner.clicks, (std::vector<LPARAM>{WM_LBUTTONDOWN, WM_LBUTTONUP}));
  EXPECT_TRUE(Shell_NotifyIconW(NIM_DELETE, &data));
  EXPECT_FALSE(ui::test::ClickTrayIcon(owner.m_hWnd, kTrayId));
  EXPECT_FALSE(Shell_NotifyIconW(NIM_MODIFY, &data)) << "gone";
  owner.DestroyWindow();
}

}  // namespace
