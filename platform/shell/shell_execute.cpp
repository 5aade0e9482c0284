#include "platform/shell/shell_execute.h"

#include <errno.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/wait.h>

#include <bit>
#include <string>
#include <system_error>
#include <thread>

extern char **environ;

namespace {

constexpr intptr_t kStarted = 33;

// UTF-16 in host order to UTF-8; false for text that does not convert (a
// lone surrogate).
bool ToUTF8(const char16_t *text, std::string *out) {
  size_t units = 0;
  while (text[units]) units++;
  iconv_t converter =
      iconv_open("UTF-8", std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  out->assign(units * 3, '\0');
  char *in = const_cast<char *>(reinterpret_cast<const char *>(text));
  size_t inLeft = units * 2;
  char *outPtr = out->data();
  size_t outLeft = out->size();
  size_t result = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(converter);
  if (result == static_cast<size_t>(-1) || inLeft != 0) return false;
  out->resize(out->size() - outLeft);
  return true;
}

bool IsOpenVerb(const char16_t *verb) {
  if (!verb) return true;
  const char16_t open[] = u"open";
  for (int i = 0;; i++) {
    if (verb[i] != open[i]) return false;
    if (!open[i]) return true;
  }
}

}  // namespace

intptr_t ShellExecuteW(void *, const char16_t *verb, const char16_t *file, const char16_t *,
                       const char16_t *directory, int) {
  if (!IsOpenVerb(verb)) return SE_ERR_NOASSOC;
  std::string target, folder;
  if (!file || !ToUTF8(file, &target) || target.empty()) return SE_ERR_FNF;
  if (directory && !ToUTF8(directory, &folder)) return SE_ERR_FNF;
  // A relative path that looks like an option is handed on as "./-name".
  if (target[0] == '-') target.insert(0, "./");

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return SE_ERR_OOM;
  if (!folder.empty() && posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return SE_ERR_OOM;
  }
  // Every target goes to the desktop's opener. URL schemes that this system
  // registers for itself will be looked up here first, once the registry
  // holds them.
  char opener[] = "xdg-open";
  char *argv[] = {opener, target.data(), nullptr};
  pid_t child;
  int err = posix_spawnp(&child, opener, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err) return err == ENOMEM ? SE_ERR_OOM : SE_ERR_NOASSOC;

  // The handler may run for long; a thread of its own reaps it.
  try {
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
  } catch (const std::system_error &) {
    // Without a thread the child is left to be reaped at exit.
  }
  return kStarted;
}
