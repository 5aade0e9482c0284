// The alert functions: each runs an ErrorDialog modally and returns the id
// of the button that closed it (IDOK 1, IDCANCEL 2, or the third button
// IDC_ERROR_THIRD_BUTTON). They differ in where the texts come from and in
// which optional parts they switch on. GUI thread only.
#pragma once

#include <cstdint>

#include "core/kv/kv_object.h"
#include "platform/ui/ui_string.h"

// Messages shown for errors of the common family.
constexpr UINT IDS_WRONG_PASSWORD_MESSAGE = 135;
constexpr UINT IDS_NO_MEMORY_MESSAGE = 136;

// Title and message format from the string resources; the message is
// formatted with the arguments (FormatLocalized). No code line.
int32_t AlertFormatted(UINT titleId, UINT formatId, bool showCancel, bool cancelFirst, ...);
// The message string resource under the caption "Error"; a code line when
// code is not 0.
int32_t AlertById(UINT messageId, int32_t code, bool showCancel);
// AlertById, except that a cancellation (kCanceledErr) shows nothing and
// answers IDOK, and kNoMemoryErr and kWrongPasswordErr show their own
// messages.
int32_t AlertForError(UINT messageId, int32_t code, bool showCancel);
int32_t AlertWithText(const CString &title, const CString &message, bool showCancel, bool cancelFirst);
// Empty button titles keep "OK" and "Cancel".
int32_t AlertWithButtons(const CString &title, const CString &message, const CString &cancelTitle,
                         const CString &okTitle, bool showCancel, bool cancelFirst);
// Cancel always shown.
int32_t AlertWithThreeButtons(const CString &title, const CString &message, const CString &thirdTitle,
                              const CString &cancelTitle, const CString &okTitle, bool cancelFirst);
// With a preference key (program domain): while that boolean preference is
// set the alert answers IDOK without showing itself, unless Ctrl is held;
// otherwise the check box starts in the preference's state and OK stores
// its state. Cancel never writes the preference.
int32_t AlertWithDontAskAgain(const CString &title, const CString &message, const CString &checkboxTitle,
                              KVStringRef preferenceKey, const CString &cancelTitle, const CString &okTitle,
                              bool showCancel, bool cancelFirst);
