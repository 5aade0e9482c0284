// FilteredEditText: an edit field that passes what is typed, pasted or set
// into it through a filter and keeps its text within a length limit counted
// in characters or in UTF-8 bytes, beeping whenever it refuses or cuts
// input. GUI thread only.
#pragma once

#include <cstdint>

#include "app/fields/edit_text_filters.h"
#include "platform/ui/ui_controls.h"

class FilteredEditText : public CEdit {
 public:
  // A built-in filter by number (kFilter...); an unknown number removes the
  // filter.
  void SetFilter(int32_t builtInFilter, void *context = nullptr);
  void SetFilter(EditTextFilter filter, void *context);

  int32_t lengthLimit = -1;     // -1: none
  bool limitInBytes = false;    // the limit counts UTF-8 bytes, not characters
  bool rejectFiltered = false;  // pasted or set text the filter objects to is refused whole

 protected:
  void OnChar(UINT c, UINT repeat, UINT flags);
  LRESULT OnPaste(WPARAM, LPARAM);
  LRESULT OnSetText(WPARAM, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  // Sets the text without filtering or limiting it.
  void SetTextUnfiltered(const CString &text);

 private:
  // True when the filter (if any) objects to nothing; text keeps what passed.
  bool Filter(CString *text);
  // Cuts text from its end so that extra + its length is within the limit.
  bool CutToLimit(CString *text, int32_t extra) const;
  CString TextWithoutSelection(int *selectionStart) const;

  EditTextFilter filter_ = nullptr;
  void *filterContext_ = nullptr;
};

// Number of bytes text takes in UTF-8.
int32_t UTF8Length(const CString &text);
