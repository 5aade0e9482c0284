// tooltips_class32: tips of tools (whole windows) shown when the pointer
// rests on them, with the delays of TTM_SETDELAYTIME.
#include <QWidget>
#include <map>

#include "platform/ui/ui_list_private.h"

namespace ui {
namespace {

// The defaults keep the proportions of TTDT_AUTOMATIC: 500 * 10 = 5000 and 500 / 5 = 100.
constexpr int kDefaultInitialMs = 500;
constexpr int kDefaultAutoPopMs = 5000;
constexpr int kDefaultReshowMs = 100;

// window and id together name a tool; text is the control's own copy.
struct Tool {
  HWND window;
  UINT_PTR id;
  std::u16string text;
};

// Of the delays, Apply hands only TTDT_AUTOPOP to Qt; the others are kept to be read back.
struct TipState {
  std::map<WPARAM, int> delays{
      {TTDT_INITIAL, kDefaultInitialMs}, {TTDT_AUTOPOP, kDefaultAutoPopMs}, {TTDT_RESHOW, kDefaultReshowMs}};
  std::vector<Tool> tools;
  bool active = true;
  int maxWidth = -1;
};

// Does not check the window class: the record must be that of a tooltip control.
TipState &TipsOf(WindowRecord &record) {
  return *static_cast<TipState *>(record.state.get());
}

// The pointer is good until a tool is added, which may move the vector's elements.
Tool *FindTool(TipState &tips, HWND window, UINT_PTR id) {
  for (Tool &tool : tips.tools) {
    if (tool.window == window && tool.id == id) return &tool;
  }
  return nullptr;
}

// The tool windows show their tips through Qt's own tooltips.
void Apply(TipState &tips) {
  // Runs after each change to the tools, the delays or the active flag. Tools whose window has no
  // widget are skipped. Deactivating empties the widgets' tips but keeps the texts here, so that
  // activating can put them back. If two tools name the same window, the later one's text stays.
  for (const Tool &tool : tips.tools) {
    if (QWidget *widget = WidgetOf(tool.window)) {
      widget->setToolTip(tips.active ? ToQString(tool.text) : QString());
      widget->setToolTipDuration(tips.delays[TTDT_AUTOPOP]);
    }
  }
}

QWidget *CreateTips(WindowRecord &record, QWidget *parent) {
  record.state = std::make_shared<TipState>();
  auto *widget = new QWidget(parent, Qt::ToolTip);
  // The control's own widget stays hidden, since the tips appear on the tool windows.
  widget->hide();
  return widget;
}

bool TipsProc(WindowRecord &record, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) {
  TipState &tips = TipsOf(record);
  // Only the tool messages may dereference this; for the others lParam is a plain number.
  auto *info = reinterpret_cast<TOOLINFOW *>(lParam);
  switch (message) {
    case TTM_SETDELAYTIME: {
      // The sign is restored from 16 bits: -1 arrives as 0xFFFF and becomes -1 again, which asks
      // for the default. The largest delay is 32767.
      int ms = static_cast<int16_t>(LOWORD(lParam));
      if (wParam == TTDT_AUTOMATIC) {
        int base = ms < 0 ? kDefaultInitialMs : ms;
        // 200 gives an initial delay of 200, a showing time of 2000 and a reshow delay of 40.
        tips.delays = {{TTDT_INITIAL, base}, {TTDT_AUTOPOP, base * 10}, {TTDT_RESHOW, base / 5}};
      } else {
        tips.delays[wParam] = ms < 0 ? (wParam == TTDT_AUTOPOP  ? kDefaultAutoPopMs
                                        : wParam == TTDT_RESHOW ? kDefaultReshowMs
                                                                : kDefaultInitialMs)
                                     : ms;
      }
      Apply(tips);
      return true;
    }
    // The count() test keeps operator[] from adding an entry for an unknown kind.
    case TTM_GETDELAYTIME: *result = tips.delays.count(wParam) ? tips.delays[wParam] : 0; return true;
    case TTM_ACTIVATE:
      tips.active = wParam != 0;
      Apply(tips);
      return true;
    case TTM_ADDTOOLW:
    case TTM_UPDATETIPTEXTW: {
      if (!info) return true;
      std::u16string text = info->lpszText ? info->lpszText : u"";
      Tool *tool = FindTool(tips, info->hwnd, info->uId);
      // Adding a tool that exists replaces its text, so there are no duplicates. Updating an
      // unknown one adds nothing, though the result is TRUE here as well.
      if (tool) {
        tool->text = text;
      } else if (message == TTM_ADDTOOLW) {
        tips.tools.push_back({info->hwnd, info->uId, text});
      }
      Apply(tips);
      *result = TRUE;
      return true;
    }
    // Stores the new width and returns the one before, -1 at first.
    case TTM_SETMAXTIPWIDTH: *result = std::exchange(tips.maxWidth, static_cast<int>(lParam)); return true;
  }
  return false;
}

const WindowClass kTipsClass = {u"tooltips_class32",
                                CreateTips,
                                TipsProc,
                                [] { return static_cast<CWnd *>(new CToolTipCtrl); },
                                false,
                                nullptr};

}  // namespace

const WindowClass *ToolTipWindowClass() {
  return &kTipsClass;
}

}  // namespace ui

BOOL CToolTipCtrl::Create(CWnd *parent, DWORD style) {
  RECT none{0, 0, 0, 0};
  return CreateEx(0, u"tooltips_class32", nullptr, WS_POPUP | style, none, parent, 0);
}

void CToolTipCtrl::SetDelayTime(UINT which, int ms) {
  SendMessage(TTM_SETDELAYTIME, which, MAKELPARAM(static_cast<uint32_t>(ms), 0));
}

int CToolTipCtrl::GetDelayTime(DWORD which) const {
  return static_cast<int>(SendMessage(TTM_GETDELAYTIME, which));
}

void CToolTipCtrl::Activate(BOOL on) {
  SendMessage(TTM_ACTIVATE, on);
}

// rect affects only the fields of the message: the handler reads the window, the id and the text,
// so the tip covers the whole window.
BOOL CToolTipCtrl::AddTool(CWnd *window, LPCWSTR text, LPCRECT rect, UINT_PTR id) {
  TOOLINFOW info{sizeof(TOOLINFOW),
                 TTF_SUBCLASS | (rect ? 0u : TTF_IDISHWND),
                 window ? window->m_hWnd : nullptr,
                 id,
                 rect ? *rect : RECT{0, 0, 0, 0},
                 nullptr,
                 const_cast<LPWSTR>(text ? text : u""),
                 0};
  return static_cast<BOOL>(SendMessage(TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)));
}

// The const_cast is there for the field's type; the handler copies the text and does not write to
// it.
void CToolTipCtrl::UpdateTipText(LPCWSTR text, CWnd *window, UINT_PTR id) {
  TOOLINFOW info{sizeof(TOOLINFOW), 0,       window ? window->m_hWnd : nullptr,     id,
                 RECT{0, 0, 0, 0},  nullptr, const_cast<LPWSTR>(text ? text : u""), 0};
  SendMessage(TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
}

// Reads the state directly instead of sending a message. A null window or an unknown tool gives an
// empty string, the same as a tool with an empty text.
CString CToolTipCtrl::GetToolText(CWnd *window, UINT_PTR id) const {
  ui::WindowRecord *record = ui::RecordOf(m_hWnd);
  if (!record || !window) return CString();
  ui::Tool *tool = ui::FindTool(ui::TipsOf(*record), window->m_hWnd, id);
  return tool ? CString(tool->text.c_str()) : CString();
}

int CToolTipCtrl::SetMaxTipWidth(int width) {
  return static_cast<int>(SendMessage(TTM_SETMAXTIPWIDTH, 0, width));
}
