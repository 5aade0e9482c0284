/*
 * Reads the clipboard's Unicode text into a CString, assigning the output only on success.
 */
#include "app/controls/clipboard_text.h"

#include "core/kv/kv_errors.h"
#include "platform/ui/ui_clipboard_read.h"

int32_t GetClipboardText(CString *out) {
  std::u16string text;
  if (!ReadClipboardUnicodeText(&text)) return kNotFoundErr;
  *out = CString(std::move(text));
  return kNoErr;
}
