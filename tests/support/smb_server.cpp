/*
 * Runs a private smbd whose configuration, state and log all lie in one temporary folder. Start
 * writes smb.conf, spawns the daemon and polls port 445 until it accepts a connection. AddUser
 * needs that smb.conf, so it comes after Start; it first makes the Unix account and then the samba
 * password. The destructor kills the process group before the folder member is destroyed.
 */
#include "tests/support/smb_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/support/private_network.h"

extern char **environ;

namespace {

constexpr int kFirstUserId = 1500;
constexpr auto kStartBound = std::chrono::seconds(60);

// Only a TCP connect to loopback that is closed again at once: it shows that something listens
// there, not that a share can be opened.
bool Answers() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(445);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool answered = connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
  close(fd);
  return answered;
}

// A file that cannot be opened gives an empty string.
std::string ReadAll(const std::string &path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The lines of an /etc/passwd or /etc/group text but the one of name.
std::string WithoutEntry(const std::string &text, const std::string &name) {
  // The colon is part of the match, so removing "ann" keeps the line of "anna". Each kept line
  // ends in a newline, even if the last one had none, so an entry can be appended directly.
  std::istringstream lines(text);
  std::string kept, line;
  while (std::getline(lines, line)) {
    if (line.rfind(name + ":", 0) != 0) kept += line + "\n";
  }
  return kept;
}

// Returns the child's pid, or -1 when it could not be spawned. The first argument must be a full
// path, since posix_spawn does not search PATH.
pid_t Run(const std::vector<std::string> &arguments, const std::string &output) {
  std::vector<char *> argv;
  for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  // Must follow the open action: actions run in the order added, and this one points stderr at the
  // file that stdout has by then.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

}  // namespace

SmbServer::~SmbServer() {
  // Without a child pid_ is -1, and the negated value below would signal process 1.
  if (pid_ <= 0) return;
  // At once, helpers included: none writes into the folder after it is gone.
  kill(-pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

bool SmbServer::Start(const std::vector<std::string> &guestShares, std::string *reason,
                      const std::vector<std::string> &moreAddresses) {
  const std::string &root = folder_.path();
  // Guests act as the account nobody, which must be able to pass through this folder to reach the
  // shares. The state folders below stay closed with 0700.
  chmod(root.c_str(), 0755);
  std::ostringstream config;
  config << "[global]\n  server role = standalone server\n  workgroup = WORKGROUP\n"
         << "  interfaces = 127.0.0.1 " << kSecondSmbAddress;
  for (const std::string &address : moreAddresses) config << " " << address;
  config << "\n  bind interfaces only = yes\n  smb ports = 445\n"
         << "  disable netbios = yes\n  load printers = no\n  printing = bsd\n  printcap name = /dev/null\n"
         << "  disable spoolss = yes\n  map to guest = Bad User\n  guest account = nobody\n  log level = 3\n";
  for (const char *name : {"private dir", "ncalrpc dir", "cache directory", "lock directory", "pid directory",
                           "state directory"}) {
    // The folder is named by the option's first word: "cache directory" becomes cache and "private
    // dir" becomes private, where the passdb file goes.
    std::string folder = root + "/" + std::string(name).substr(0, std::string(name).find(' '));
    mkdir(folder.c_str(), 0700);
    config << "  " << name << " = " << folder << "\n";
  }
  config << "  passdb backend = tdbsam:" << root << "/private/passdb.tdb\n  log file = " << root << "/smbd.log\n";
  for (const std::string &share : guestShares) {
    std::string path = root + "/" + share;
    mkdir(path.c_str(), 0755);
    config << "[" << share << "]\n  path = " << path << "\n  guest ok = yes\n  read only = yes\n";
  }
  config << "[homes]\n  browseable = no\n  read only = no\n";
  // The temporary stream closes at the end of this statement, so the file is complete before smbd
  // reads it.
  std::ofstream(folder_.File("smb.conf")) << config.str();
  // smbd leads a process group of its own, its helpers in it.
  pid_ = Run({"/usr/sbin/smbd", "--foreground",
              "--configfile=" + folder_.File("smb.conf")},
             folder_.File("smbd.out"));
  if (pid_ <= 0) {
    *reason = "smbd did not start";
    return false;
  }
  auto bound = std::chrono::steady_clock::now() + kStartBound;
  while (!Answers()) {
    // With WNOHANG, waitpid returns the pid only once the child has exited, so a daemon that dies
    // early ends the wait without using up the 60 seconds.
    if (std::chrono::steady_clock::now() > bound || waitpid(pid_, nullptr, WNOHANG) == pid_) {
      *reason = "smbd never answered: " + ReadAll(folder_.File("smbd.out"));
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

bool SmbServer::AddUser(const std::string &user, const std::string &password, std::string *reason) {
  // The system files are read on the first call only; later calls add to the kept text, so users
  // added earlier stay in it.
  if (passwd_.empty()) {
    passwd_ = ReadAll("/etc/passwd");
    group_ = ReadAll("/etc/group");
  }
  // An earlier test process in the same network may have put the user there.
  passwd_ = WithoutEntry(passwd_, user);
  group_ = WithoutEntry(group_, user);
  static int nextId = kFirstUserId;
  // Static, so the servers of one process share the count: the first user gets 1500, the next
  // 1501. The number serves as both user and group id.
  int id = nextId++;
  std::string home = folder_.File(user);
  mkdir(home.c_str(), 0700);
  chown(home.c_str(), id, id);
  passwd_ += user + ":x:" + std::to_string(id) + ":" + std::to_string(id) + "::" + home + ":/bin/false\n";
  group_ += user + ":x:" + std::to_string(id) + ":\n";
  // Has to come before pdbedit, which adds a samba user only for an existing Unix account.
  if (!ReplaceSystemFile("/etc/passwd", passwd_) || !ReplaceSystemFile("/etc/group", group_)) {
    *reason = "could not replace /etc/passwd";
    return false;
  }
  // With -t the password is read from standard input, twice, as a prompt and its repeat would take
  // it. The -s option makes pdbedit write to this server's own passdb.
  std::string command = "/usr/bin/pdbedit -s " + folder_.File("smb.conf") + " -a -t -u " + user + " >/dev/null 2>&1";
  FILE *input = popen(command.c_str(), "w");
  if (input) fprintf(input, "%s\n%s\n", password.c_str(), password.c_str());
  if (!input || pclose(input) != 0) {
    *reason = "pdbedit failed";
    return false;
  }
  return true;
}

std::string SmbServer::Log() const {
  return ReadAll(folder_.File("smbd.log"));
}
