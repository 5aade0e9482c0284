/*
 * Puts the lock problem's description into a numbered string, shows it and returns exit status 1.
 */
#include "agent/helpers/cannot_start.h"

#include <cstdio>
#include <string>

#include "agent/helpers/resource_text.h"
#include "platform/msg/msg_named_mutex.h"
#include "platform/ui/ui_message_box.h"

namespace {

constexpr int kCannotStartExitCode = 1;

}  // namespace

int ReportCannotStart(UINT formatId, DWORD mutexError) {
  CString text = LoadText(formatId);
  text.Replace(u"%s", CString(MsgInstanceLockProblem(mutexError).c_str()));
  // Printed first, because the message box waits for the user.
  std::fprintf(stderr, "%s\n", text.ToUtf8().c_str());
  MessageBoxW(nullptr, text, u"", MB_OK | MB_ICONERROR);
  return kCannotStartExitCode;
}
