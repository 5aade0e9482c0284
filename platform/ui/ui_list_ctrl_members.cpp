// CListCtrl's member functions: each sends its list-view message, so that a
// subclass's message map sees it.
#include <string>

#include "platform/ui/ui_list_ctrl.h"
#include "platform/ui/ui_text_metrics.h"

// Turns typed calls into the WPARAM and LPARAM that each list-view message expects, then casts the
// LRESULT back to the caller's type. Convenience overloads fill an LVITEMW or LVCOLUMNW on the
// stack and pass its address, so the pointer is good only until SendMessage returns. No list state
// is kept here: rows, columns and selection belong to the window that answers, which therefore has
// to be created first. GetStringWidth is the exception, measuring text from the font without
// sending a list message.
BOOL CListCtrl::Create(DWORD style, const RECT &rect, CWnd *parent, UINT id) {
  return CWnd::Create(u"SysListView32", nullptr, style, rect, parent, id);
}

int CListCtrl::InsertColumn(int column, LPCWSTR heading, int format, int width, int subItem) {
  LVCOLUMNW info{
      LVCF_TEXT | LVCF_FMT, format, width, const_cast<LPWSTR>(heading ? heading : u""), 0, subItem};
  // The default width of -1 leaves LVCF_WIDTH out of the mask, so the -1 in cx does not count as a
  // width. A width of 0 is flagged and sent as a real one.
  if (width >= 0) info.mask |= LVCF_WIDTH;
  return InsertColumn(column, &info);
}

int CListCtrl::InsertColumn(int column, const LVCOLUMNW *info) {
  return static_cast<int>(
      SendMessage(LVM_INSERTCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(info)));
}

BOOL CListCtrl::DeleteColumn(int column) {
  return static_cast<BOOL>(SendMessage(LVM_DELETECOLUMN, static_cast<WPARAM>(column)));
}

BOOL CListCtrl::GetColumn(int column, LVCOLUMNW *info) const {
  return static_cast<BOOL>(
      SendMessage(LVM_GETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(info)));
}

BOOL CListCtrl::SetColumn(int column, const LVCOLUMNW *info) {
  return static_cast<BOOL>(
      SendMessage(LVM_SETCOLUMNW, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(info)));
}

int CListCtrl::GetColumnWidth(int column) const {
  return static_cast<int>(SendMessage(LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column)));
}

BOOL CListCtrl::SetColumnWidth(int column, int width) {
  // MAKELPARAM keeps 16 bits of the width: LVSCW_AUTOSIZE (-1) travels as 0xFFFF and
  // LVSCW_AUTOSIZE_USEHEADER (-2) as 0xFFFE. The receiver has to read the low word as signed to
  // recognise them.
  return static_cast<BOOL>(SendMessage(LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column),
                                       MAKELPARAM(static_cast<uint32_t>(width), 0)));
}

CHeaderCtrl *CListCtrl::GetHeaderCtrl() const {
  // The downcast is unchecked. It relies on the header's window class, whose factory makes a
  // CHeaderCtrl.
  return static_cast<CHeaderCtrl *>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER))));
}

int CListCtrl::GetItemCount() const {
  return static_cast<int>(SendMessage(LVM_GETITEMCOUNT));
}

int CListCtrl::InsertItem(int item, LPCWSTR text) {
  // Only the text is flagged in the mask; the zeros merely fill the fields it leaves out.
  return InsertItem(LVIF_TEXT, item, text, 0, 0, 0, 0);
}

int CListCtrl::InsertItem(int item, LPCWSTR text, int image) {
  return InsertItem(LVIF_TEXT | LVIF_IMAGE, item, text, 0, 0, image, 0);
}

int CListCtrl::InsertItem(const LVITEMW *info) {
  return static_cast<int>(SendMessage(LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(info)));
}

int CListCtrl::InsertItem(UINT mask, int item, LPCWSTR text, UINT state, UINT stateMask, int image,
                          LPARAM data) {
  // The sub-item is 0, so an insertion gives the text of the first column and SetItemText supplies
  // the others. A null text becomes an empty one. The const_cast only fits the text to a field
  // shared with reading calls; the receiver must not write through it.
  LVITEMW info{mask, item, 0, state, stateMask, const_cast<LPWSTR>(text ? text : u""), 0, image, data};
  return InsertItem(&info);
}

BOOL CListCtrl::DeleteItem(int item) {
  return static_cast<BOOL>(SendMessage(LVM_DELETEITEM, static_cast<WPARAM>(item)));
}

BOOL CListCtrl::DeleteAllItems() {
  return static_cast<BOOL>(SendMessage(LVM_DELETEALLITEMS));
}

BOOL CListCtrl::GetItem(LVITEMW *info) const {
  return static_cast<BOOL>(SendMessage(LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(info)));
}

BOOL CListCtrl::SetItem(const LVITEMW *info) {
  return static_cast<BOOL>(SendMessage(LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(info)));
}

BOOL CListCtrl::SetItemText(int item, int subItem, LPCWSTR text) {
  LVITEMW info{LVIF_TEXT, item, subItem, 0, 0, const_cast<LPWSTR>(text ? text : u""), 0, 0, 0};
  return static_cast<BOOL>(
      SendMessage(LVM_SETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info)));
}

int CListCtrl::GetItemText(int item, int subItem, LPWSTR buffer, int size) const {
  LVITEMW info{LVIF_TEXT, item, subItem, 0, 0, buffer, size, 0, 0};
  return static_cast<int>(
      SendMessage(LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&info)));
}

CString CListCtrl::GetItemText(int item, int subItem) const {
  // The buffer bounds what this overload can return: longer cell text is cut to fit 4096
  // characters. The caller-buffer overload takes any size.
  std::u16string buffer(4096, u'\0');
  int length = GetItemText(item, subItem, buffer.data(), static_cast<int>(buffer.size()));
  // The answer must be a count from 0 to the buffer size, as a negative one would turn into a huge
  // size_t here.
  buffer.resize(static_cast<size_t>(length));
  return CString(buffer.c_str());
}

DWORD_PTR CListCtrl::GetItemData(int item) const {
  LVITEMW info{LVIF_PARAM, item, 0, 0, 0, nullptr, 0, 0, 0};
  // A result of 0 means either that the item could not be read or that its data is 0; callers that
  // must tell them apart use GetItem.
  return GetItem(&info) ? static_cast<DWORD_PTR>(info.lParam) : 0;
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data) {
  LVITEMW info{LVIF_PARAM, item, 0, 0, 0, nullptr, 0, 0, static_cast<LPARAM>(data)};
  return SetItem(&info);
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask) {
  LVITEMW info{LVIF_STATE, item, 0, state, mask, nullptr, 0, 0, 0};
  // Item -1, which this message takes as all items, is widened with its sign and arrives as a
  // WPARAM of all ones. The item goes in WPARAM, while info carries the new bits and the mask of
  // those to change.
  return static_cast<BOOL>(SendMessage(LVM_SETITEMSTATE, static_cast<WPARAM>(static_cast<intptr_t>(item)),
                                       reinterpret_cast<LPARAM>(&info)));
}

UINT CListCtrl::GetItemState(int item, UINT mask) const {
  return static_cast<UINT>(
      SendMessage(LVM_GETITEMSTATE, static_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
}

BOOL CListCtrl::GetCheck(int item) const {
  // State 0x2000 gives 2, then 1, so TRUE; 0x1000 gives 0, so FALSE. With no state image the
  // unsigned 0 - 1 wraps to the largest UINT, which is FALSE too.
  return ((GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1;
}

BOOL CListCtrl::SetCheck(int item, BOOL check) {
  // Checked sends 2 << 12 = 0x2000 and unchecked 0x1000. The mask 0xF000 keeps selection and focus
  // out of the change, and a handler may refuse it like any other state change.
  return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}

int CListCtrl::GetNextItem(int start, int flags) const {
  // The search starts after the given item, so -1 begins at the first one. Passing each result
  // back in walks all matches until -1 is returned.
  return static_cast<int>(
      SendMessage(LVM_GETNEXTITEM, static_cast<WPARAM>(static_cast<intptr_t>(start)), flags));
}

UINT CListCtrl::GetSelectedCount() const {
  return static_cast<UINT>(SendMessage(LVM_GETSELECTEDCOUNT));
}

int CListCtrl::GetSelectionMark() const {
  return static_cast<int>(SendMessage(LVM_GETSELECTIONMARK));
}

BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
  // The comparison receives the two items' lParam values, not their indexes, so item data must be
  // set before sorting for it to tell rows apart.
  return static_cast<BOOL>(
      SendMessage(LVM_SORTITEMS, static_cast<WPARAM>(data), reinterpret_cast<LPARAM>(compare)));
}

BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT code) const {
  if (!rect) return FALSE;
  // The rectangle carries the request in and the answer out: left holds the LVIR_ code until the
  // receiver overwrites it. This write is why null is turned away first.
  rect->left = static_cast<LONG>(code);
  return static_cast<BOOL>(
      SendMessage(LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(rect)));
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, int area, CRect &rect) const {
  // As in GetItemRect, the request travels inside the result: top is the column and left the LVIR_
  // code. The caller's earlier contents are lost even when the call fails.
  rect.top = subItem;
  rect.left = area;
  return static_cast<BOOL>(
      SendMessage(LVM_GETSUBITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&rect)));
}

int CListCtrl::HitTest(CPoint point, UINT *flags) const {
  LVHITTESTINFO info{point, 0, -1, 0};
  int item = HitTest(&info);
  if (flags) *flags = info.flags;
  return item;
}

int CListCtrl::HitTest(LVHITTESTINFO *info) const {
  return static_cast<int>(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info)));
}

BOOL CListCtrl::EnsureVisible(int item, BOOL partialOk) {
  return static_cast<BOOL>(SendMessage(LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), partialOk));
}

int CListCtrl::GetTopIndex() const {
  return static_cast<int>(SendMessage(LVM_GETTOPINDEX));
}

int CListCtrl::GetCountPerPage() const {
  return static_cast<int>(SendMessage(LVM_GETCOUNTPERPAGE));
}

int CListCtrl::GetStringWidth(LPCWSTR text) const {
  // This is the width of the bare text. Painting insets a label by kTextPadding on both sides, so
  // a column sized to fit needs that added. A null text measures as empty.
  return ui::CurrentTextMetrics().TextWidth(ui::FontOf(GetFont() ? static_cast<HFONT>(*GetFont()) : nullptr),
                                            text ? text : u"");
}

DWORD CListCtrl::GetExtendedStyle() const {
  return static_cast<DWORD>(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE));
}

DWORD CListCtrl::SetExtendedStyle(DWORD style) {
  // The zero WPARAM is the mask, and zero means that the whole extended style is replaced. To add
  // one flag, combine it with GetExtendedStyle first, or the others are cleared.
  return static_cast<DWORD>(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, static_cast<LPARAM>(style)));
}

CImageList *CListCtrl::SetImageList(CImageList *list, int which) {
  // A null list is sent as a null handle, which takes the image list away. The answer is the
  // handle of the list that was set before.
  auto old = reinterpret_cast<HIMAGELIST>(
      SendMessage(LVM_SETIMAGELIST, static_cast<WPARAM>(which),
                  reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr)));
  return CImageList::FromHandle(old);
}

CImageList *CListCtrl::GetImageList(int which) const {
  return CImageList::FromHandle(
      reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, static_cast<WPARAM>(which))));
}

CToolTipCtrl *CListCtrl::GetToolTips() const {
  return static_cast<CToolTipCtrl *>(CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(LVM_GETTOOLTIPS))));
}

CEdit *CListCtrl::EditLabel(int item) {
  // The answer is itself a CEdit pointer, not a window handle as in GetHeaderCtrl, so whatever
  // handles this message must return the object.
  return reinterpret_cast<CEdit *>(SendMessage(LVM_EDITLABELW, static_cast<WPARAM>(item)));
}
