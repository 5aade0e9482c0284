#include "app/controls/clipboard_text.h"

#include "core/kv/kv_errors.h"
#include "platform/sync/win_base.h"
#include "platform/ui/ui_clipboard.h"

namespace {

int32_t SystemError(int32_t fallback) {
  const DWORD error = GetLastError();
  return error ? static_cast<int32_t>(error) : fallback;
}

}  // namespace

int32_t GetClipboardText(CString *out) {
  SetLastError(0);
  if (!OpenClipboard(nullptr)) return SystemError(kOpenErr);
  int32_t result = kNoErr;
  if (!IsClipboardFormatAvailable(CF_UNICODETEXT)) {
    result = kNotFoundErr;
  } else if (HANDLE data = GetClipboardData(CF_UNICODETEXT); !data) {
    result = SystemError(kClipboardDataErr);
  } else if (const auto *text = static_cast<const WCHAR *>(GlobalLock(data)); !text) {
    result = SystemError(kClipboardDataErr);
  } else {
    *out = CString(text);
    GlobalUnlock(data);
  }
  CloseClipboard();
  return result;
}
