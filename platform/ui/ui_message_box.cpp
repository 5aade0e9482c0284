/*
 * Builds a message box as an in-memory dialog template and runs it modally. MessageBoxW picks the
 * buttons and the icon from the type bits, measures the wrapped text, lays out icon, label and
 * button row in dialog units, then runs a MessageBoxDialog on the template and returns the id that
 * ended it. The layout and the dialog work from the same button list, so the buttons shown and the
 * ids that close the box agree. The AfxMessageBox overloads supply the owner, the caption and
 * resource text, and end in MessageBoxW.
 */
#include "platform/ui/ui_message_box.h"

#include <algorithm>
#include <vector>

#include "platform/res/res.h"
#include "platform/ui/ui_app.h"
#include "platform/ui/ui_dialog.h"
#include "platform/ui/ui_dialog_units.h"
#include "platform/ui/ui_gdi.h"
#include "platform/ui/ui_text_metrics.h"

namespace {

// Dialog units of the box.
constexpr int kMargin = 10;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kGap = 6;
constexpr int kMaxTextWidth = 240;
// The value of IDC_STATIC cut to 16 bits; it matches none of the button ids.
constexpr UINT kTextId = 0xFFFF;
constexpr UINT kIconId = 0x0014;
// A 32-pixel icon in dialog units.
constexpr int kIconWidth = 22;
constexpr int kIconHeight = 20;

// text points to a string literal, so copies of a Button stay valid.
struct Button {
  int id;
  const char16_t *text;
};

// Listed from left to right, the order MB_DEFBUTTON2 and MB_DEFBUTTON3 count in. A type without a
// case gets OK alone, so the list is never empty; buttons.size() - 1 and buttons_.front() rely on
// that.
std::vector<Button> ButtonsOf(UINT type) {
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, u"OK"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNOCANCEL: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}, {IDCANCEL, u"Cancel"}};
    case MB_YESNO: return {{IDYES, u"&Yes"}, {IDNO, u"&No"}};
    case MB_RETRYCANCEL: return {{IDRETRY, u"&Retry"}, {IDCANCEL, u"Cancel"}};
  }
  return {{IDOK, u"OK"}};
}

// The system icon a box of this type shows; null without an icon style.
HICON IconOf(UINT type) {
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: return LoadIconW(nullptr, IDI_HAND);
    case MB_ICONQUESTION: return LoadIconW(nullptr, IDI_QUESTION);
    case MB_ICONEXCLAMATION: return LoadIconW(nullptr, IDI_EXCLAMATION);
    case MB_ICONASTERISK: return LoadIconW(nullptr, IDI_ASTERISK);
  }
  return nullptr;
}

// Every button ends the box with its id; Escape only where Cancel exists
// (a box with OK alone takes it as OK).
class MessageBoxDialog : public CDialog {
 public:
  MessageBoxDialog(std::vector<Button> buttons, HICON icon) : buttons_(std::move(buttons)), icon_(icon) {}
  BOOL OnInitDialog() override {
    BOOL result = CDialog::OnInitDialog();
    // MessageBoxW adds this control only when it has an icon, hence the test.
    if (CWnd *picture = GetDlgItem(kIconId)) picture->SendMessage(STM_SETICON, 0, reinterpret_cast<LPARAM>(icon_));
    return result;
  }
  BOOL OnCmdMsg(UINT id, int code, void *extra, void *handlerInfo) override {
    // Other codes, such as CN_UPDATE_COMMAND_UI, go to the base class. Commands never do, so an id
    // outside the list cannot close the box through it.
    if (code != CN_COMMAND) return CDialog::OnCmdMsg(id, code, extra, handlerInfo);
    for (const Button &button : buttons_) {
      if (static_cast<UINT>(button.id) == id) {
        EndDialog(button.id);
        return TRUE;
      }
    }
    if (id == IDCANCEL && buttons_.size() == 1) {
      EndDialog(buttons_.front().id);
      return TRUE;
    }
    return id == IDCANCEL;  // no Cancel button: Escape does nothing
  }

 private:
  std::vector<Button> buttons_;
  HICON icon_;
};

}  // namespace

int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  std::vector<Button> buttons = ButtonsOf(type);
  std::u16string body = text ? text : u"";
  // The text's size in pixels, wrapped at the widest a box grows, in dialog units.
  CSize size = ui::MeasureText(ui::FontOf(DefaultGuiFont()), body,
                               ui::DialogRectToPixels(CRect(0, 0, kMaxTextWidth, 0)).Width());
  // MulDiv rounds to the nearest unit and may round down, so the extra 2 keeps the label from
  // being narrower than the measured text and wrapping again. With a base unit of 6, 100 pixels
  // give 67 + 2 = 69.
  int textWidth = MulDiv(size.cx, 4, ui::kDialogBaseUnitX) + 2;
  int textHeight = MulDiv(size.cy, 8, ui::kDialogBaseUnitY) + 1;
  // The last button has no gap after it: three buttons take 3 * 56 - 6 = 162.
  int buttonsWidth = static_cast<int>(buttons.size()) * (kButtonWidth + kGap) - kGap;
  HICON icon = IconOf(type);
  // The icon, when there is one, stands left of the text.
  int textLeft = icon ? kMargin + kIconWidth + kGap : kMargin;
  int bodyHeight = icon ? std::max(textHeight, kIconHeight) : textHeight;
  res::DialogTemplate t;
  t.caption = caption ? caption : u"Error";
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  t.cx = std::max(textLeft + textWidth + kMargin, buttonsWidth + 2 * kMargin);
  t.cy = kMargin + bodyHeight + kMargin + kButtonHeight + kMargin;
  if (icon) {
    res::DialogControl picture;
    picture.className = u"STATIC";
    picture.id = kIconId;
    picture.style = WS_VISIBLE | SS_ICON;
    picture.x = kMargin;
    picture.y = kMargin;
    picture.cx = kIconWidth;
    picture.cy = kIconHeight;
    t.controls.push_back(picture);
  }
  res::DialogControl label;
  label.className = u"STATIC";
  label.id = kTextId;
  label.text = body;
  // SS_NOPREFIX shows an & in the text as it is; in the button texts it marks the mnemonic.
  label.style = WS_VISIBLE | SS_LEFT | SS_NOPREFIX;
  label.x = textLeft;
  label.y = kMargin;
  label.cx = textWidth;
  label.cy = textHeight;
  t.controls.push_back(label);
  // Clamped to the last button: MB_DEFBUTTON3 on a Yes/No box gives min(2, 1) = 1, which is No.
  size_t defaultIndex = std::min<size_t>(((type & MB_DEFMASK) >> 8), buttons.size() - 1);
  // The row is right-aligned. In a box 182 wide, three buttons start at 10, 66 and 122, and the
  // last ends at 172, one margin from the edge.
  int x = t.cx - kMargin - buttonsWidth;
  for (size_t i = 0; i < buttons.size(); ++i) {
    res::DialogControl button;
    button.className = u"BUTTON";
    button.id = static_cast<uint32_t>(buttons[i].id);
    button.text = buttons[i].text;
    button.style = WS_VISIBLE | WS_TABSTOP | (i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    button.x = x;
    button.y = t.cy - kMargin - kButtonHeight;
    button.cx = kButtonWidth;
    button.cy = kButtonHeight;
    t.controls.push_back(button);
    x += kButtonWidth + kGap;
  }
  if (type & MB_ICONMASK) MessageBeep(type & MB_ICONMASK);
  MessageBoxDialog box(buttons, icon);
  box.InitModalIndirect(&t, CWnd::FromHandle(owner));
  INT_PTR result = box.DoModal();
  return result < 0 ? 0 : static_cast<int>(result);
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
  CWnd *main = AfxGetMainWnd();
  CWinApp *app = AfxGetApp();
  LPCWSTR caption = app && !app->m_pszAppName.IsEmpty() ? app->m_pszAppName.GetString() : u"Wendock";
  return MessageBoxW(main ? main->m_hWnd : nullptr, text, caption, type);
}

int AfxMessageBox(UINT textId, UINT type, UINT) {
  // Holds the characters for the whole modal call, since c_str() points into it.
  std::u16string text = res::LoadString(textId);
  return AfxMessageBox(text.c_str(), type);
}
