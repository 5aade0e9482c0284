#include "platform/shell/shell_execute.h"

#include <errno.h>
#include <iconv.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/registry/registry.h"

extern char **environ;

namespace {

constexpr intptr_t kStarted = 33;

// UTF-16 in host order to UTF-8; false for text that does not convert (a
// lone surrogate).
bool ToUTF8(std::u16string_view text, std::string *out) {
  iconv_t converter =
      iconv_open("UTF-8", std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE");
  if (converter == reinterpret_cast<iconv_t>(-1)) return false;
  out->assign(text.size() * 3, '\0');
  char *in = const_cast<char *>(reinterpret_cast<const char *>(text.data()));
  size_t inLeft = text.size() * 2;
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

// The scheme of an absolute URL (letter, then letters, digits, '+', '-',
// '.'), or empty.
std::u16string_view SchemeOf(std::u16string_view target) {
  size_t colon = target.find(u':');
  if (colon == std::u16string_view::npos || colon == 0) return {};
  auto isLetter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  for (size_t i = 0; i < colon; i++) {
    char16_t c = target[i];
    bool allowed =
        isLetter(c) || (i > 0 && ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'));
    if (!allowed) return {};
  }
  return target.substr(0, colon);
}

// Splits a command value into arguments: spaces separate them, double quotes
// group; "%1" in an argument stands for the target. False for an unclosed
// quote or an empty program.
bool SplitCommand(std::u16string_view command, std::u16string_view target,
                  std::vector<std::u16string> *argv) {
  std::u16string argument;
  bool inArgument = false, quoted = false;
  for (size_t i = 0; i < command.size(); i++) {
    char16_t c = command[i];
    if (c == u'"') {
      quoted = !quoted;
      inArgument = true;
    } else if (c == u' ' && !quoted) {
      if (inArgument) argv->push_back(std::move(argument));
      argument.clear();
      inArgument = false;
    } else if (c == u'%' && i + 1 < command.size() && command[i + 1] == u'1') {
      argument.append(target);
      inArgument = true;
      i++;
    } else {
      argument.push_back(c);
      inArgument = true;
    }
  }
  if (quoted) return false;
  if (inArgument) argv->push_back(std::move(argument));
  return !argv->empty() && !argv->front().empty();
}

enum class Lookup { kNotRegistered, kRegistered, kBroken };

// The command registered for the target's URL scheme under
// HKEY_CLASSES_ROOT\<scheme>\shell\open\command. Keys without the
// "URL Protocol" value are not URL schemes.
Lookup RegisteredCommand(std::u16string_view target, std::vector<std::u16string> *argv) {
  std::u16string scheme(SchemeOf(target));
  if (scheme.empty()) return Lookup::kNotRegistered;
  HKEY schemeKey;
  if (RegOpenKeyExW(HKEY_CLASSES_ROOT, scheme.c_str(), 0, KEY_READ, &schemeKey) != ERROR_SUCCESS) {
    return Lookup::kNotRegistered;
  }
  bool isProtocol =
      RegQueryValueExW(schemeKey, u"URL Protocol", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  HKEY commandKey = nullptr;
  LONG err = isProtocol ? RegOpenKeyExW(schemeKey, u"shell\\open\\command", 0, KEY_READ, &commandKey) : 0;
  RegCloseKey(schemeKey);
  if (!isProtocol) return Lookup::kNotRegistered;
  if (err != ERROR_SUCCESS) return Lookup::kBroken;

  std::vector<BYTE> data;
  DWORD type = 0;
  err = RegReadValue(commandKey, nullptr, &type, &data);
  RegCloseKey(commandKey);
  if (err != ERROR_SUCCESS || type != REG_SZ) return Lookup::kBroken;
  std::u16string command(data.size() / 2, u'\0');
  if (!command.empty()) memcpy(command.data(), data.data(), command.size() * 2);
  command.resize(std::u16string_view(command.c_str()).size());
  return SplitCommand(command, target, argv) ? Lookup::kRegistered : Lookup::kBroken;
}

intptr_t SpawnResult(int err) {
  switch (err) {
    case 0: return kStarted;
    case ENOENT: return SE_ERR_FNF;
    case EACCES: return SE_ERR_ACCESSDENIED;
    case ENOMEM: return SE_ERR_OOM;
    default: return SE_ERR_NOASSOC;
  }
}

// Starts argv[0] with the arguments in `folder` (empty: the current one),
// looked up on PATH when `searchPath`, and does not wait for it.
intptr_t Spawn(std::vector<std::string> &arguments, bool searchPath, const std::string &folder) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return SE_ERR_OOM;
  if (!folder.empty() && posix_spawn_file_actions_addchdir_np(&actions, folder.c_str()) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return SE_ERR_OOM;
  }
  std::vector<char *> argv;
  for (std::string &argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child;
  int err = searchPath ? posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ)
                       : posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err) return SpawnResult(err);

  // The handler may run for long; a thread of its own reaps it.
  try {
    std::thread([child] { waitpid(child, nullptr, 0); }).detach();
  } catch (const std::system_error &) {
    // Without a thread the child is left to be reaped at exit.
  }
  return kStarted;
}

// An absolute path to a regular file this user may run: a program, started
// itself rather than handed to the desktop's opener.
bool IsExecutableProgram(const std::string &path) {
  struct stat info;
  return path[0] == '/' && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

intptr_t ShellExecuteW(void *, const char16_t *verb, const char16_t *file, const char16_t *,
                       const char16_t *directory, int) {
  if (!IsOpenVerb(verb)) return SE_ERR_NOASSOC;
  std::string target, folder;
  if (!file || !ToUTF8(file, &target) || target.empty()) return SE_ERR_FNF;
  if (directory && !ToUTF8(directory, &folder)) return SE_ERR_FNF;

  // Schemes this system registers for itself start their own command, the
  // URL one argument of it; everything else goes to the desktop's opener.
  std::vector<std::u16string> registered;
  std::vector<std::string> arguments;
  switch (RegisteredCommand(file, &registered)) {
    case Lookup::kBroken: return SE_ERR_NOASSOC;
    case Lookup::kRegistered:
      for (const std::u16string &argument : registered) {
        if (!ToUTF8(argument, &arguments.emplace_back())) return SE_ERR_NOASSOC;
      }
      return Spawn(arguments, false, folder);
    case Lookup::kNotRegistered: break;
  }
  if (IsExecutableProgram(target)) {
    arguments = {target};
    return Spawn(arguments, false, folder);
  }
  // A relative path that looks like an option is handed on as "./-name".
  if (target[0] == '-') target.insert(0, "./");
  arguments = {"xdg-open", target};
  intptr_t result = Spawn(arguments, true, folder);
  return result == kStarted || result == SE_ERR_OOM ? result : SE_ERR_NOASSOC;
}
