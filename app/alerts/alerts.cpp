/*
 * Each alert fills in a fresh ErrorDialog and runs it modally, so a call returns only once the
 * user has answered. Fields that a function does not set keep the dialog's defaults. AlertForError
 * and AlertWithText only prepare arguments for a more general alert, and AlertWithDontAskAgain may
 * answer without a dialog.
 */
#include "app/alerts/alerts.h"

#include <cstdarg>

#include "app/alerts/error_dialog.h"
#include "app/prefs/dont_ask_again.h"
#include "app/strings/format_localized.h"
#include "core/kv/kv_errors.h"
#include "platform/ui/ui_wnd.h"
#include "station/common/station_errors.h"

namespace {

CString ResourceText(UINT id) {
  CString text;
  text.LoadString(id);
  return text;
}

int32_t Run(ErrorDialog &dialog) { return static_cast<int32_t>(dialog.DoModal()); }

}  // namespace

int32_t AlertFormatted(UINT titleId, UINT formatId, bool showCancel, bool cancelFirst, ...) {
  ErrorDialog dialog;
  dialog.title = ResourceText(titleId);
  va_list args;
  va_start(args, cancelFirst);
  // The arguments must agree in number and type with the format resource, which the compiler
  // cannot check. They are used up before the dialog opens.
  dialog.message = FormatLocalizedV(ResourceText(formatId), args);
  va_end(args);
  dialog.showCancel = showCancel;
  dialog.cancelFirst = cancelFirst;
  return Run(dialog);
}

int32_t AlertById(UINT messageId, int32_t code, bool showCancel) {
  ErrorDialog dialog;
  dialog.message = ResourceText(messageId);
  dialog.errorCode = code;
  dialog.showCancel = showCancel;
  return Run(dialog);
}

int32_t AlertForError(UINT messageId, int32_t code, bool showCancel) {
  switch (code) {
    // The user already knows of a cancellation. A caller cannot tell this IDOK from a pressed
    // button.
    case kCanceledErr: return IDOK;
    case kNoMemoryErr: messageId = IDS_NO_MEMORY_MESSAGE; break;
    case kWrongPasswordErr: messageId = IDS_WRONG_PASSWORD_MESSAGE; break;
  }
  // The code is passed on even when the message was replaced, so the code line still appears.
  return AlertById(messageId, code, showCancel);
}

int32_t AlertWithText(const CString &title, const CString &message, bool showCancel, bool cancelFirst) {
  // The empty strings stand for the two button titles, cancel first and then OK.
  return AlertWithButtons(title, message, CString(), CString(), showCancel, cancelFirst);
}

int32_t AlertWithButtons(const CString &title, const CString &message, const CString &cancelTitle,
                         const CString &okTitle, bool showCancel, bool cancelFirst) {
  ErrorDialog dialog;
  dialog.title = title;
  dialog.message = message;
  dialog.cancelTitle = cancelTitle;
  dialog.okTitle = okTitle;
  dialog.showCancel = showCancel;
  dialog.cancelFirst = cancelFirst;
  return Run(dialog);
}

int32_t AlertWithThreeButtons(const CString &title, const CString &message, const CString &thirdTitle,
                              const CString &cancelTitle, const CString &okTitle, bool cancelFirst) {
  ErrorDialog dialog;
  dialog.title = title;
  dialog.message = message;
  dialog.thirdButtonTitle = thirdTitle;
  dialog.cancelTitle = cancelTitle;
  dialog.okTitle = okTitle;
  dialog.showCancel = true;
  dialog.cancelFirst = cancelFirst;
  return Run(dialog);
}

int32_t AlertWithDontAskAgain(const CString &title, const CString &message, const CString &checkboxTitle,
                              KVStringRef preferenceKey, const CString &cancelTitle, const CString &okTitle,
                              bool showCancel, bool cancelFirst) {
  // GetKeyState sets the high bit while a key is down, which makes the result negative.
  const bool ctrlHeld = GetKeyState(VK_CONTROL) < 0;
  // Asked before the dialog is built, so a stored choice shows nothing at all.
  if (DontAskAgainAnswersAtOnce(preferenceKey, ctrlHeld)) return IDOK;
  ErrorDialog dialog;
  dialog.title = title;
  dialog.message = message;
  dialog.cancelTitle = cancelTitle;
  dialog.okTitle = okTitle;
  dialog.showCancel = showCancel;
  dialog.cancelFirst = cancelFirst;
  // Without a key there is nowhere to store a choice, so the check box gets no title or state.
  if (preferenceKey) {
    dialog.checkboxTitle = checkboxTitle;
    // With the preference set, this point is reached by holding Ctrl. The box then starts checked,
    // and clearing it before pressing OK brings the alert back for later calls.
    dialog.checkboxState = DontAskAgainIsSet(preferenceKey) ? BST_CHECKED : BST_UNCHECKED;
  }
  const int32_t button = Run(dialog);
  // The check box state is read after the dialog has closed, when it holds the user's choice. The
  // button goes along because only OK may change the preference.
  StoreDontAskAgainChoice(preferenceKey, button, dialog.checkboxState == BST_CHECKED);
  return button;
}
