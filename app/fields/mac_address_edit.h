// MACAddressEdit: a FilteredEditText for MAC addresses. It takes
// hexadecimal digits and the separators ':', '-' and ' ', and keeps its
// text as two-digit groups joined by one separator, the one the user typed
// last (':' at first). GUI thread only.
#pragma once

#include "app/fields/filtered_edit_text.h"

constexpr int32_t kMACAddressTextLength = 17;  // six groups and five separators

class MACAddressEdit : public FilteredEditText {
 public:
  MACAddressEdit();
  WCHAR Separator() const { return separator_; }

 protected:
  void OnChar(UINT c, UINT repeat, UINT flags);
  LRESULT OnPaste(WPARAM wParam, LPARAM lParam);
  LRESULT OnSetText(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  // Handles a separator key before the field does; true when it goes on.
  bool PadBeforeSeparator(WCHAR typed);
  // Backspace right after a separator; true when it was handled here.
  bool RemoveGroupBeforeSeparator();
  // Separators taken out and put back, every two characters.
  void Reformat();

  WCHAR separator_ = u':';
};
