// A dialog with one control of each kind of the layer's first half, made
// from a template written here: the subject of the dialog tests, the X
// smoke test, the screenshot and the benchmark. Its message maps are in
// sample_dialog.cpp, linked once into each program of those suites.
#pragma once

#include <string>
#include <vector>

#include "platform/res/res.h"
#include "platform/ui/ui.h"

namespace sample {

constexpr UINT kNameEdit = 1001;
constexpr UINT kCountEdit = 1002;
constexpr UINT kRemember = 1003;
constexpr UINT kRadioFirst = 1004;
constexpr UINT kRadioSecond = 1005;
constexpr UINT kChoice = 1006;
constexpr UINT kProgress = 1007;
constexpr UINT kLongText = 1008;
constexpr UINT kApply = 1009;
constexpr UINT kSeparator = 1010;
constexpr UINT kLink = 1011;
// A timer id, not a control id: OnTimer compares against it.
constexpr UINT kTickTimer = 1;
constexpr UINT kTickMs = 1000;

inline res::DialogControl Control(std::u16string className, UINT id, std::u16string text, DWORD style, int x, int y,
                                  int cx, int cy) {
  res::DialogControl control;
  control.className = std::move(className);
  control.id = id;
  control.text = std::move(text);
  // WS_VISIBLE is added here for every control, so the styles in the template leave it out.
  control.style = style | WS_VISIBLE;
  control.x = x;
  control.y = y;
  control.cx = cx;
  control.cy = cy;
  return control;
}

// Built on the first call and shared by every later one. The static storage keeps the address
// valid for dialogs that are given a pointer to it.
inline const res::DialogTemplate &Template() {
  static const res::DialogTemplate dialogTemplate = [] {
    res::DialogTemplate t;
    t.id = 9001;
    t.caption = u"Sample Settings";
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
    t.cx = 220;
    t.cy = 160;
    t.fontName = u"DejaVu Sans";
    t.pointSize = 8;
    // The order matters: it is the tab order, and the mnemonic of "&Name:" leads to the edit field
    // right after it. WS_GROUP on "Fast" and again on the combo box limits the radio group to
    // "Fast" and "Careful".
    t.controls = {
        Control(u"STATIC", 0xFFFF, u"&Name:", SS_LEFT, 7, 9, 40, 8),
        Control(u"EDIT", kNameEdit, u"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 7, 163, 12),
        Control(u"STATIC", 0xFFFF, u"Count:", SS_LEFT, 7, 25, 40, 8),
        Control(u"EDIT", kCountEdit, u"", ES_AUTOHSCROLL | ES_NUMBER | WS_BORDER | WS_TABSTOP, 50, 23, 40, 12),
        Control(u"BUTTON", kRemember, u"Remember this choice", BS_AUTOCHECKBOX | WS_TABSTOP, 7, 41, 140, 10),
        Control(u"BUTTON", kRadioFirst, u"Fast", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 7, 55, 60, 10),
        Control(u"BUTTON", kRadioSecond, u"Careful", BS_AUTORADIOBUTTON, 70, 55, 60, 10),
        Control(u"COMBOBOX", kChoice, u"", CBS_DROPDOWNLIST | CBS_SORT | WS_TABSTOP | WS_GROUP, 7, 69, 100, 60),
        Control(u"msctls_progress32", kProgress, u"", PBS_SMOOTH, 7, 87, 206, 8),
        Control(u"STATIC", kLongText, u"A long explanation that does not fit on its single line and ends in an ellipsis",
                SS_LEFT | SS_ENDELLIPSIS, 7, 99, 206, 8),
        Control(u"STATIC", kSeparator, u"", SS_ETCHEDHORZ, 7, 113, 206, 1),
        Control(u"STATIC", kLink, u"More information", SS_NOTIFY | SS_RIGHT, 113, 118, 100, 8),
        Control(u"BUTTON", kApply, u"Apply", BS_PUSHBUTTON | WS_TABSTOP, 7, 139, 50, 14),
        Control(u"BUTTON", IDCANCEL, u"Cancel", BS_PUSHBUTTON | WS_TABSTOP, 107, 139, 50, 14),
        Control(u"BUTTON", IDOK, u"OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 163, 139, 50, 14),
    };
    return t;
  }();
  return dialogTemplate;
}

// An edit field that refuses typed digits, and pastes and new texts when
// told to, recording what reached it.
class LettersEdit : public CEdit {
 public:
  std::vector<std::pair<UINT, UINT>> chars;  // character, repeat count
  int pastes = 0;
  bool refusePaste = false;
  bool refuseSetText = false;

 protected:
  // Records first and filters afterwards, so chars holds refused digits too: typing a7b leaves
  // three entries, but only a and b reach CEdit.
  void OnChar(UINT c, UINT repeat, UINT flags) {
    chars.emplace_back(c, repeat);
    if (c >= u'0' && c <= u'9') return;
    CEdit::OnChar(c, repeat, flags);
  }
  // Counts refused pastes as well. Default() hands the message to the edit's own handling, without
  // which no text is inserted.
  LRESULT OnPaste(WPARAM, LPARAM) {
    ++pastes;
    return refusePaste ? 0 : Default();
  }
  // FALSE tells the sender that the text was not set.
  LRESULT OnSetText(WPARAM, LPARAM) { return refuseSetText ? FALSE : Default(); }
  DECLARE_MESSAGE_MAP()
};

class SampleDialog : public CDialog {
 public:
  SampleDialog() { InitModalIndirect(&Template()); }

  LettersEdit name;
  CComboBox choice;
  CProgressCtrl progress;
  // The first data exchange writes these start values to the controls, and a saving one replaces
  // them with what the controls hold.
  CString nameValue = u"Walnut";
  int countValue = 3;
  int rememberValue = BST_CHECKED;
  std::vector<std::string> events;
  int ticks = 0;
  int nameLeft = 0;  // EN_KILLFOCUS of the name

  BOOL OnInitDialog() override {
    // Must come first: the base call runs the data exchange that ties choice and progress to their
    // windows, which the lines below use.
    CDialog::OnInitDialog();
    for (LPCWSTR item : {u"Medium", u"Basic", u"Fast"}) choice.AddString(item);
    // The list has CBS_SORT, so it reads Basic, Fast, Medium, and index 0 selects "Basic" although
    // "Medium" was added first.
    choice.SetCurSel(0);
    progress.SetRange32(0, 10);
    // One click on Apply moves the bar to 4 and a second to 8, within the range of 0 to 10.
    progress.SetStep(4);
    CheckRadioButton(kRadioFirst, kRadioSecond, kRadioFirst);
    SetTimer(kTickTimer, kTickMs, nullptr);
    // TRUE leaves the choice of the first focus to the dialog, as no control was given it here.
    return TRUE;
  }

 protected:
  // Runs in both directions: the dx object says whether values go to the controls or come back.
  // The controls are attached before any value moves.
  void DoDataExchange(CDataExchange *dx) override {
    DDX_Control(dx, kNameEdit, name);
    DDX_Control(dx, kChoice, choice);
    DDX_Control(dx, kProgress, progress);
    DDX_Text(dx, kNameEdit, nameValue);
    DDX_Text(dx, kCountEdit, countValue);
    DDX_Check(dx, kRemember, rememberValue);
  }
  void OnApply() {
    events.push_back("apply");
    progress.StepIt();
  }
  void OnNameChanged() { events.push_back("name changed"); }
  // Counted apart, so that focus changes add nothing to the sequence in events.
  void OnNameLeft() { ++nameLeft; }
  // Records the sorted position, so picking "Fast" gives "choice 1".
  void OnChoiceChanged() { events.push_back("choice " + std::to_string(choice.GetCurSel())); }
  void OnLink() { events.push_back("link"); }
  void OnTimer(UINT_PTR id) {
    if (id == kTickTimer) ++ticks;
  }
  void OnOK() override {
    // Noted before the base call, which may keep the dialog open if the data exchange fails, so
    // the entry shows the click and not a successful close.
    events.push_back("ok");
    CDialog::OnOK();
  }
  DECLARE_MESSAGE_MAP()
};

}  // namespace sample
