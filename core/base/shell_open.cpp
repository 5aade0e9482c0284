#include "core/base/shell_open.h"

#include <cstdlib>

#include "core/kv/kv_errors.h"
#include "core/text/unicode_convert.h"
#include "platform/shell/shell_execute.h"

int32_t ShellOpen(const char *text) {
  if (!text) return kParamErr;
  char16_t *target;
  int32_t err =
      UTF8ToUTF16Precomposed(text, static_cast<size_t>(-1), kUTF16FormLittleEndian, &target, nullptr);
  if (err) return err;
  // The root folder stands for the system drive's root the shell is given.
  intptr_t result = ShellExecuteW(nullptr, u"open", target, nullptr, u"/", SW_SHOWNORMAL);
  free(target);
  if (result > 32) return kNoErr;
  return result == 0 ? kGenericErr : static_cast<int32_t>(result);
}
