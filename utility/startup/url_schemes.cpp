/*
 * Registers the program for its URL schemes through a per-user desktop entry. The writer takes the
 * location from the path function, rejects unusable program paths before touching the disk, then
 * makes the folder and creates the file.
 */
#include "utility/startup/url_schemes.h"

#include <fcntl.h>
#include <unistd.h>

#include "platform/files/user_folders.h"

namespace {

constexpr char kEntryName[] = "wendock-utility.desktop";

}  // namespace

std::string SchemeHandlerEntryPath() {
  std::string data = UserDataFolder();
  return data.empty() ? std::string() : data + "/applications/" + kEntryName;
}

bool WriteSchemeHandlerEntry(const std::string &programPath) {
  std::string path = SchemeHandlerEntryPath();
  if (path.empty() || programPath.empty()) return false;
  // Inside the quotes of Exec these would need escapes of two kinds.
  if (programPath.find_first_of("\"`$\\\n%") != std::string::npos) return false;
  if (MakeFolders(path.substr(0, path.rfind('/'))) != ERROR_SUCCESS) return false;
  // O_EXCL makes open fail on an existing file, so the unlink below can only hit an entry created
  // by this call.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  std::string entry =
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Wendock Utility\n"
      "Exec=\"" + programPath + "\" %u\n"
      "NoDisplay=true\n"
      "MimeType=x-scheme-handler/wdconfig;x-scheme-handler/wdupdate;\n";
  bool written = write(fd, entry.data(), entry.size()) == static_cast<ssize_t>(entry.size());
  close(fd);
  // A partly written entry left behind would make O_EXCL refuse every later attempt.
  if (!written) unlink(path.c_str());
  return written;
}
