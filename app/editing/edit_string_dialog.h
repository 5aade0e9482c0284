// EditStringDialog: asks for one line of text (template 170), to name and
// rename profiles and the like. The caller sets the title, the prompt, the
// first text, a length limit and a validator that may refuse or correct
// the text before the dialog closes. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/fields/filtered_edit_text.h"
#include "platform/ui/ui_dialog.h"

constexpr UINT IDD_EDIT_STRING = 170;
constexpr UINT IDC_EDIT_STRING_PROMPT = 0xFFFF;
constexpr UINT IDC_EDIT_STRING_FIELD = 1307;

// May change text; false keeps the dialog open showing the changed text.
using EditStringValidator = bool (*)(std::string *text, void *context);

class EditStringDialog : public CDialog {
 public:
  explicit EditStringDialog(CWnd *parent = nullptr) : CDialog(IDD_EDIT_STRING, parent) {}

  CString title;
  CString prompt;
  std::string text;  // UTF-8: the first text, then the accepted one
  FilteredEditText field;
  EditStringValidator validator = nullptr;
  void *validatorContext = nullptr;

  BOOL OnInitDialog() override;
  void OnOK() override;

 protected:
  void DoDataExchange(CDataExchange *dx) override;
};

// Shows the dialog with the two string resources. True on OK, with out the
// text entered; false on Cancel, out untouched. maxLength < 0: no limit;
// otherwise in UTF-8 bytes when limitInBytes, else in characters.
bool ShowEditStringDialog(UINT titleId, UINT promptId, const char *initialText, std::string *out, bool limitInBytes,
                          int32_t maxLength, EditStringValidator validator, void *context);
