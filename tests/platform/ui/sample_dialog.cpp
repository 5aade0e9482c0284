/*
 * Routes the edit field's messages and the dialog's notifications to their handlers, with CEdit
 * and CDialog next in line for whatever is not listed.
 */
#include "tests/platform/ui/sample_dialog.h"

namespace sample {

BEGIN_MESSAGE_MAP(LettersEdit, CEdit)
  ON_WM_CHAR()
  ON_MESSAGE(WM_PASTE, OnPaste)
  ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(SampleDialog, CDialog)
  ON_BN_CLICKED(kApply, OnApply)
  ON_EN_CHANGE(kNameEdit, OnNameChanged)
  ON_EN_KILLFOCUS(kNameEdit, OnNameLeft)
  ON_CBN_SELCHANGE(kChoice, OnChoiceChanged)
  ON_STN_CLICKED(kLink, OnLink)
  ON_WM_TIMER()
END_MESSAGE_MAP()

}  // namespace sample
