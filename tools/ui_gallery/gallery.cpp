/*
 * Builds small windows of sample controls, pictures them and writes each picture as a PNG.
 * RenderAll runs the samples one after another: Host makes a top-level window, a helper fills it,
 * the save lambda handles waiting messages and takes the picture, and the window is destroyed.
 * Controls made through Make belong to one Keep vector in RenderAll, so the objects outlive their
 * host windows. Modal samples register a callback before the blocking call, and that callback both
 * takes the picture and closes the dialog. A failed picture adds a message to the errors and the
 * remaining samples still run.
 */
#include "tools/ui_gallery/gallery.h"

#include <functional>
#include <memory>

#include "platform/res/res.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_test.h"
#include "platform/ui/ui_test_controls.h"

namespace gallery {
namespace {

// Both list samples use this id; they sit in different host windows, so the ids do not clash.
constexpr UINT kListId = 1038;
constexpr COLORREF kBubble = RGB(255, 216, 0);
constexpr COLORREF kAlert = RGB(221, 0, 0);

struct Station {
  const char16_t *name;
  const char16_t *address;
  const char16_t *status;
};
// DrawnList reads rows 0 to 3 and ReportList ticks rows 0 and 2 and selects row 1, so keep at
// least four rows here.
const Station kStations[] = {{u"Living Room", u"10.0.1.1", u"Online"},
                             {u"Office Extender", u"10.0.1.7", u"Online"},
                             {u"Garden Relay", u"10.0.1.9", u"Needs attention"},
                             {u"Guest Network Base with a Long Name", u"10.0.1.12", u"Online"},
                             {u"Basement", u"10.0.1.20", u"Firmware update available"}};

// The controls of the samples, kept until the end.
using Keep = std::vector<std::unique_ptr<CWnd>>;
// The vector takes ownership at once. The returned pointer stays good when the vector grows,
// because only the unique_ptrs move, not the controls.
template <typename Control>
Control *Make(Keep &keep) {
  auto *control = new Control;
  keep.emplace_back(control);
  return control;
}

// A visible top-level window to hold one sample.
std::unique_ptr<CWnd> Host(const char16_t *title, int width, int height) {
  // The caller owns the object and calls DestroyWindow itself once the picture is taken.
  auto host = std::make_unique<CWnd>();
  host->CreateEx(0, nullptr, title, WS_OVERLAPPED | WS_CAPTION, CRect(0, 0, width, height), nullptr, 0);
  host->ShowWindow(SW_SHOW);
  return host;
}

void ReportList(CWnd *host, Keep &keep) {
  auto *list = Make<CListCtrl>(keep);
  list->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_SHOWSELALWAYS, CRect(10, 10, 470, 190),
               host, kListId);
  // Check boxes are turned on before the rows go in, so that the SetCheck calls below have boxes
  // to tick.
  list->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_CHECKBOXES | LVS_EX_GRIDLINES);
  list->InsertColumn(0, u"Name", LVCFMT_LEFT, 210);
  list->InsertColumn(1, u"Address", LVCFMT_LEFT, 90);
  list->InsertColumn(2, u"Status", LVCFMT_LEFT, 150);
  int row = 0;
  for (const Station &station : kStations) {
    // InsertItem creates the row and fills column 0; SetItemText can fill columns 1 and 2 only
    // once the row exists.
    list->InsertItem(row, station.name);
    list->SetItemText(row, 1, station.address);
    list->SetItemText(row, 2, station.status);
    ++row;
  }
  list->SetCheck(0);
  list->SetCheck(2);
  // The first argument pair gives the new bits and the last the mask of bits to change.
  // LVS_SHOWSELALWAYS keeps the selection visible although the list may not have the focus.
  list->SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

// The device list's look: a picture per row, a status light, the name in bold.
class PictureList : public CListCtrl {
 public:
  // The pictures and the font are loaded once and shared by all rows. The sizes 48 and 16 are
  // repeated as plain numbers in OnCustomDraw, so change them together.
  PictureList() {
    std::vector<uint8_t> png = res::LoadIconPng(129, 48);
    picture_.Load(png.data(), png.size());
    std::vector<uint8_t> light = res::LoadIconPng(143, 16);
    light_.Load(light.data(), light.size());
    LOGFONTW font{};
    // A negative height asks for characters 11 pixels high; a positive one would mean the height
    // of the whole text cell.
    font.lfHeight = -11;
    font.lfWeight = FW_BOLD;
    bold_.CreateFontIndirect(&font);
  }

 protected:
  // Paints whole rows in place of the control. The control first announces the list, then each
  // row, and the result set at each stage decides what it does next.
  void OnCustomDraw(NMHDR *header, LRESULT *result) {
    auto *draw = reinterpret_cast<NMLVCUSTOMDRAW *>(header);
    // Asking for item notifications here is what makes the row stage below arrive; with the
    // default answer the rows would get their ordinary look.
    if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
      *result = CDRF_NOTIFYITEMDRAW;
      return;
    }
    if (draw->nmcd.dwDrawStage != CDDS_ITEMPREPAINT) {
      *result = CDRF_DODEFAULT;
      return;
    }
    // In the item stage dwItemSpec holds the row's index.
    int item = static_cast<int>(draw->nmcd.dwItemSpec);
    CDC *dc = CDC::FromHandle(draw->nmcd.hdc);
    CRect row;
    GetItemRect(item, &row, LVIR_BOUNDS);
    bool selected = GetItemState(item, LVIS_SELECTED);
    // CDRF_SKIPDEFAULT leaves the background to this method too, so the fill comes first and the
    // pictures and name go on top.
    dc->FillSolidRect(&row, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    // The light is centred vertically: in a row 76 high it starts (76 - 16) / 2 = 30 pixels down.
    light_.Draw(dc->m_hDC, row.left + 6, row.top + (row.Height() - 16) / 2);
    // The picture is centred across the row: in a row 200 wide it starts (200 - 48) / 2 = 76
    // pixels in.
    picture_.Draw(dc->m_hDC, row.left + (row.Width() - 48) / 2, row.top + 4);
    dc->SetTextColor(GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    dc->SetBkMode(TRANSPARENT);
    CFont *old = dc->SelectObject(&bold_);
    // The picture ends 4 + 48 = 52 pixels down, so the name starts at 54, which leaves it 22
    // pixels in a row 76 high.
    CRect name(row.left + 5, row.top + 48 + 6, row.right, row.bottom);
    dc->DrawText(GetItemText(item, 0), &name, DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    // The device context belongs to the control, so its own font goes back before returning.
    dc->SelectObject(old);
    *result = CDRF_SKIPDEFAULT;
  }
  DECLARE_MESSAGE_MAP()

 private:
  PngImage picture_;
  PngImage light_;
  CFont bold_;
};

// Reflection sends the notification, which normally goes to the parent, back to the list, so the
// class paints itself in whatever host it is put.
BEGIN_MESSAGE_MAP(PictureList, CListCtrl)
ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
END_MESSAGE_MAP()

void DrawnList(CWnd *host, Keep &keep) {
  auto *list = Make<PictureList>(keep);
  list->Create(
      WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER | LVS_SINGLESEL | LVS_SHOWSELALWAYS,
      CRect(10, 10, 230, 330), host, kListId);
  list->InsertColumn(0, u"", LVCFMT_LEFT, 200);
  // A report list takes its row height from its small image list, so an empty list of images 1 by
  // 76 makes the rows tall enough for picture and name. It is static because the control refers to
  // it by handle after this function returns; the handle check creates it on the first call only.
  static CImageList rows;
  if (!rows.GetSafeHandle()) rows.Create(1, 76, ILC_COLOR32, 0, 1);
  list->SetImageList(&rows, LVSIL_SMALL);
  for (int i = 0; i < 4; ++i) list->InsertItem(i, kStations[i].name);
  list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
}

// Fills one entry of a dialog template; WS_VISIBLE is added here, so callers pass only the
// control's own styles.
res::DialogControl Control(const char16_t *className, UINT id, const char16_t *text, DWORD style, int x,
                           int y, int cx, int cy) {
  res::DialogControl control;
  control.className = className;
  control.id = id;
  control.text = text;
  control.style = style | WS_VISIBLE;
  control.x = x;
  control.y = y;
  control.cx = cx;
  control.cy = cy;
  return control;
}

// The page is a child window because the sheet hosts it, and DS_CONTROL lets the Tab key move
// through its controls. Controls must fit in 230 by 110: the check box at 72 with width 140 ends
// at 212.
res::DialogTemplate PageTemplate(uint32_t id, const char16_t *caption,
                                 std::vector<res::DialogControl> controls) {
  res::DialogTemplate t;
  t.id = id;
  t.caption = caption;
  t.style = WS_CHILD | DS_CONTROL;
  t.cx = 230;
  t.cy = 110;
  t.controls = std::move(controls);
  return t;
}

// The constructor gives each page the address of a template in the same object. Members are
// destroyed in reverse order, so keeping the templates above the pages makes them outlive the
// pages.
struct SamplePages {
  // Labels carry 0xFFFF, the usual id for static text that is not looked up. Sheet finds the combo
  // box by 1202 and the progress bar by 1204, so those ids must match there.
  res::DialogTemplate network =
      PageTemplate(601, u"Network",
                   {Control(u"STATIC", 0xFFFF, u"Network name:", SS_RIGHT, 7, 10, 60, 8),
                    Control(u"EDIT", 1201, u"Living Room", WS_BORDER | ES_AUTOHSCROLL, 72, 8, 120, 12),
                    Control(u"STATIC", 0xFFFF, u"Security:", SS_RIGHT, 7, 28, 60, 8),
                    Control(u"COMBOBOX", 1202, u"", CBS_DROPDOWNLIST, 72, 26, 120, 60),
                    Control(u"BUTTON", 1203, u"Create a guest network", BS_AUTOCHECKBOX, 72, 46, 140, 10),
                    Control(u"msctls_progress32", 1204, u"", 0, 72, 64, 120, 10)});
  res::DialogTemplate wireless =
      PageTemplate(602, u"Wireless", {Control(u"BUTTON", 1205, u"Options...", BS_PUSHBUTTON, 7, 7, 60, 14)});
  res::DialogTemplate advanced = PageTemplate(
      603, u"Advanced", {Control(u"STATIC", 0xFFFF, u"Nothing here yet.", SS_LEFT, 7, 7, 100, 8)});
  CPropertyPage first;
  CPropertyPage second;
  CPropertyPage third;
  SamplePages() {
    first.ConstructIndirect(&network);
    second.ConstructIndirect(&wireless);
    third.ConstructIndirect(&advanced);
  }
};

// Works in a fixed order: pages are added, the sheet's window is created, and only then are the
// controls filled, since they have no windows before that.
void Sheet(CWnd *host, SamplePages &pages, CPropertySheet &sheet) {
  sheet.AddPage(&pages.first);
  sheet.AddPage(&pages.second);
  sheet.AddPage(&pages.third);
  // The sheet becomes a child of the host, so the host's picture contains it; WS_EX_CONTROLPARENT
  // lets the Tab key go on into its pages.
  sheet.Create(host, WS_CHILD | WS_VISIBLE | WS_TABSTOP, WS_EX_CONTROLPARENT);
  // The lookup gives null when the page has no such control window, and the filling is then
  // skipped.
  if (auto *choices = static_cast<CComboBox *>(pages.first.GetDlgItem(1202))) {
    choices->AddString(u"WPA2 Personal");
    choices->AddString(u"None");
    choices->SetCurSel(0);
  }
  // No range is set, so the usual 0 to 100 applies and 60 fills three fifths of the bar.
  if (auto *progress = static_cast<CProgressCtrl *>(pages.first.GetDlgItem(1204))) progress->SetPos(60);
  // Renames the second tab, counted from zero, from its page caption. TCIF_TEXT makes the text the
  // only field used; the cast is needed because the structure also serves for reading and so has a
  // writable pointer.
  TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(u"Wireless Radio"), 0, 0, 0};
  sheet.GetTabControl()->SetItem(1, &item);
}

void Toolbar(CWnd *host, Keep &keep) {
  struct Section {
    int command;
    const char16_t *label;
    UINT icon;
    BYTE state;
  };
  // The states cover a pressed, a plain, a hidden and, with 0, a disabled button. The order of
  // rows also fixes the image indexes below.
  const Section sections[] = {{5101, u"Wendock", 129, TBSTATE_ENABLED | TBSTATE_CHECKED},
                              {5102, u"Internet", 533, TBSTATE_ENABLED},
                              {5103, u"Music", 227, TBSTATE_ENABLED | TBSTATE_HIDDEN},
                              {5104, u"Printers", 249, TBSTATE_ENABLED},
                              {5105, u"Drives", 534, TBSTATE_ENABLED},
                              {5106, u"Advanced", 505, 0}};
  auto *toolbar = Make<CToolBarCtrl>(keep);
  toolbar->Create(WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS, CRect(10, 10, 470, 70), host,
                  5100);
  static CImageList images;
  if (!images.GetSafeHandle()) {
    // The list starts with room for five images and grows by one, so the sixth still fits. Images
    // go in by section order, the hidden one included, so image i belongs to button i.
    images.Create(32, 32, ILC_COLOR32, 5, 1);
    for (const Section &section : sections) images.Add(LoadIconResource(section.icon, 32));
  }
  toolbar->SetImageList(&images);
  std::vector<TBBUTTON> buttons;
  int index = 0;
  for (const Section &section : sections) {
    // index++ gives the buttons images 0 to 5, and AddString returns the index of the label that
    // the button stores. BTNS_CHECKGROUP lets one button of the group be pressed at a time.
    buttons.push_back(TBBUTTON{
        index++, section.command, section.state, BTNS_CHECKGROUP, {}, 0, toolbar->AddString(section.label)});
  }
  toolbar->AddButtons(static_cast<int>(buttons.size()), buttons.data());
}

void TreeAndPicker(CWnd *host, Keep &keep) {
  auto *tree = Make<CTreeCtrl>(keep);
  tree->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
               CRect(10, 10, 240, 190), host, 1414);
  HTREEITEM disk = tree->InsertItem(u"Hoardbox Disk (2 TB)");
  tree->InsertItem(u"Time Backup", disk);
  HTREEITEM media = tree->InsertItem(u"Media", disk);
  tree->InsertItem(u"USB Stick", TVI_ROOT);
  // Expanding comes after the children are inserted, because an item without children has nothing
  // to expand.
  tree->Expand(disk, TVE_EXPAND);
  tree->SelectItem(media);
  auto *picker = Make<CDateTimeCtrl>(keep);
  picker->Create(WS_CHILD | WS_VISIBLE | DTS_TIMEFORMAT, CRect(260, 10, 380, 34), host, 28980);
  picker->SetFormat(u"hh':'mm tt");
  // The weekday, 1, comes before the day, 14, in this structure, so the hour is 18 and the minute
  // 30; the format shows 06:30 PM.
  SYSTEMTIME time{2026, 12, 1, 14, 18, 30, 0, 0};
  picker->SetTime(&time);
}

// Bubbles, lights and texts drawn through CDC, as the layout's hover labels do.
void Drawing(CDC *dc) {
  dc->FillSolidRect(CRect(0, 0, 480, 240), GetSysColor(COLOR_WINDOW));
  CRgn round;
  round.CreateRoundRectRgn(10, 10, 60, 33, 10, 10);
  CRgn body;
  body.CreateRectRgn(30, 10, 230, 32);
  CRgn bubble;
  // The union has a rounded left end and a square right one: the rectangle starts at 30 and covers
  // the rounded shape's right end at 60.
  bubble.CombineRgn(&round, &body, RGN_OR);
  CBrush yellow(kBubble);
  dc->FillRgn(&bubble, &yellow);
  CBrush grey(GetSysColor(COLOR_BTNSHADOW));
  // With a null pen the shapes below are filled without an outline, until the black pen is
  // selected for the frame.
  CPen none(PS_NULL, 0, 0);
  dc->SelectObject(&grey);
  dc->SelectObject(&none);
  dc->Ellipse(13, 13, 31, 31);
  CBrush white(GetSysColor(COLOR_WINDOW));
  dc->SelectObject(&white);
  // A triangle pointing right, drawn in white on the grey disc, so it must come after the ellipse.
  POINT arrow[] = {{16, 15}, {16, 26}, {28, 21}};
  dc->Polygon(arrow, 3);
  dc->SetBkMode(TRANSPARENT);
  // Right-aligned text ends at 225, five pixels inside the bubble's edge at 230.
  CRect label(40, 10, 225, 32);
  dc->DrawText(CString(u"Security setting"), &label, DT_RIGHT | DT_SINGLELINE | DT_VCENTER);
  CBrush red(kAlert);
  dc->SelectObject(&red);
  dc->Ellipse(250, 10, 272, 32);
  CPen outline(PS_SOLID, 1, RGB(0, 0, 0));
  dc->SelectObject(&outline);
  dc->SelectObject(&white);
  dc->RoundRect(290, 10, 460, 60, 16, 16);
  CRect wrapped(300, 14, 450, 58);
  dc->DrawText(CString(u"Word-broken text inside a rounded frame"), &wrapped, DT_WORDBREAK | DT_CENTER);
  const UINT formats[] = {DT_LEFT, DT_CENTER, DT_RIGHT};
  int y = 80;
  // The lines start at 80, 104 and 128; each is 18 high, so a step of 24 leaves gaps of 6.
  for (UINT format : formats) {
    CRect line(10, y, 230, y + 18);
    dc->FrameRect(&line, &grey);
    dc->DrawText(CString(u"Aligned text"), &line, format | DT_SINGLELINE | DT_VCENTER);
    y += 24;
  }
  CRect cut(250, 80, 400, 98);
  dc->FrameRect(&cut, &grey);
  dc->DrawText(CString(u"An end ellipsis cuts what does not fit the box"), &cut,
               DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
  // Both icons share a centre line: 120 + 24 and 136 + 8 are both 144.
  dc->DrawIconEx(250, 120, LoadIconResource(129, 48), 48, 48);
  dc->DrawIconEx(310, 136, LoadIconResource(143, 16), 16, 16);
}

}  // namespace

// Needs a valid errors pointer, since failures are appended without a check. The paths come back
// in the order the samples ran.
std::vector<std::string> RenderAll(const std::string &folder, std::vector<std::string> *errors) {
  ui::test::Prepare();
  // Declared outside the sample blocks, so the controls are deleted after all the hosts are gone.
  Keep keep;
  std::vector<std::string> written;
  // Waiting messages are handled first, so that pending paint requests are done before the picture
  // is taken.
  auto save = [&](const std::string &name, CWnd *window) {
    ui::test::Pump();
    std::string path = folder + "/" + name + ".png";
    if (ui::test::Screenshot(window, path)) {
      written.push_back(path);
    } else {
      errors->push_back("could not write " + path);
    }
  };
  {
    auto host = Host(u"Report list", 480, 200);
    ReportList(host.get(), keep);
    save("list_report", host.get());
    host->DestroyWindow();
  }
  {
    auto host = Host(u"Drawn list", 240, 340);
    DrawnList(host.get(), keep);
    save("list_custom_draw", host.get());
    host->DestroyWindow();
  }
  {
    auto host = Host(u"Property sheet", 420, 260);
    // The pages come before the sheet so that the sheet, destroyed first, does not outlive the
    // pages it refers to.
    SamplePages pages;
    CPropertySheet sheet(u"");
    Sheet(host.get(), pages, sheet);
    save("property_sheet", host.get());
    host->DestroyWindow();
  }
  {
    SamplePages pages;
    CPropertySheet wizard(u"Assistant");
    wizard.SetWizardMode();
    wizard.AddPage(&pages.first);
    wizard.AddPage(&pages.second);
    // Registered before DoModal, which returns only when the dialog ends. The buttons are set
    // inside the callback because the wizard's window exists only by then, and EndDialog lets
    // DoModal return.
    ui::test::OnNextModal([&](CDialog *shown) {
      wizard.SetWizardButtons(PSWIZB_BACK | PSWIZB_NEXT);
      save("wizard", shown);
      shown->EndDialog(IDCANCEL);
    });
    wizard.DoModal();
  }
  {
    auto host = Host(u"Toolbar", 480, 80);
    Toolbar(host.get(), keep);
    save("toolbar", host.get());
    host->DestroyWindow();
  }
  {
    auto host = Host(u"Tree and time", 400, 200);
    TreeAndPicker(host.get(), keep);
    save("tree_time", host.get());
    host->DestroyWindow();
  }
  {
    ui::test::Canvas canvas(480, 240);
    Drawing(CDC::FromHandle(canvas.Dc()));
    std::string path = folder + "/drawing.png";
    if (canvas.Save(path)) {
      written.push_back(path);
    } else {
      errors->push_back("could not write " + path);
    }
  }
  {
    // The main window's Base Station menu, an item grayed and one renamed.
    auto host = Host(u"Menu", 200, 100);
    SetMenu(host->m_hWnd, LoadMenuResource(137));
    // Position 1 is the second menu of the bar, and the same position goes to SaveMenuPicture
    // below.
    HMENU stations = GetSubMenu(GetMenu(host->m_hWnd), 1);
    EnableMenuItem(stations, 32826, MF_BYCOMMAND | MF_GRAYED);
    // ModifyMenuW replaces the whole item, so the id is passed twice: once to find the item and
    // once to keep its command.
    ModifyMenuW(stations, 32849, MF_BYCOMMAND | MF_STRING, 32849, u"Log Messages");
    std::string path = folder + "/menu.png";
    if (ui::test::SaveMenuPicture(host.get(), 1, path)) {
      written.push_back(path);
    } else {
      errors->push_back("could not write " + path);
    }
    host->DestroyWindow();
  }
  ui::test::OnNextModal([&](CDialog *shown) {
    save("message_box", shown);
    shown->EndDialog(IDNO);
  });
  MessageBoxW(nullptr,
              u"The base station has unsaved changes. Update the base station before closing the window?",
              u"Wendock", MB_YESNOCANCEL | MB_ICONQUESTION);
  {
    // FALSE asks for a save dialog. The filter lists a description and its pattern, separated by
    // bars.
    CFileDialog file(FALSE, u"baseconfig", u"Living Room.baseconfig", OFN_OVERWRITEPROMPT,
                     u"Property List Configuration file (*.baseconfig)|*.baseconfig|");
    ui::test::OnNextModal([&](CDialog *shown) {
      save("file_dialog", shown);
      ui::test::CancelFileDialog(shown);
    });
    file.DoModal();
  }
  // Handles messages left by the closed windows while the controls in keep still exist.
  ui::test::Pump();
  return written;
}

}  // namespace gallery
