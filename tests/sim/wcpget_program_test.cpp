// The wcpget tool against the wcpsim program: the client library and the
// simulated station as separate processes over loopback.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/sim/wcpsim_launch.h"
#include "tests/support/sanitizer_build.h"
#include "tests/support/temp_folder.h"

namespace {

std::string WriteFile(const std::string &name, const std::string &text) {
  std::string path = ProcessTempFolder().File(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t got;
  while ((got = read(fd, buffer, sizeof(buffer))) > 0) text.append(buffer, static_cast<size_t>(got));
  return text;
}

struct Result {
  int exitCode = -1;
  std::string out, err;
};

// Runs the program to its end; with an addressSpaceLimit (bytes), its address
// space is limited to that.
Result RunProgram(const char *program, const std::vector<std::string> &arguments, rlim_t addressSpaceLimit = 0) {
  // Made before the fork: the child of a threaded process may not allocate.
  std::vector<char *> argv{const_cast<char *>(program)};
  for (const std::string &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
  argv.push_back(nullptr);
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(out[1]);
    close(err[0]);
    close(err[1]);
    rlimit limit = {addressSpaceLimit, addressSpaceLimit};
    if (addressSpaceLimit != 0 && setrlimit(RLIMIT_AS, &limit) != 0) _exit(126);
    execv(program, argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  Result result;
  result.out = ReadAll(out[0]);
  result.err = ReadAll(err[0]);
  close(out[0]);
  close(err[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

Result RunWcpget(const std::vector<std::string> &arguments, rlim_t addressSpaceLimit = 0) {
  return RunProgram(WD_WCPGET_PATH, arguments, addressSpaceLimit);
}

// A running wcpsim; terminated when it goes out of scope.
class Wcpsim {
 public:
  explicit Wcpsim(const std::vector<std::string> &arguments) {
    pid_ = LaunchWcpsim(arguments, &output_);
    char line[128] = {};
    if (output_ && fgets(line, sizeof(line), output_)) {
      std::string text = line;
      std::string prefix = "listening on ";
      if (text.rfind(prefix, 0) == 0) entry_ = text.substr(prefix.size(), text.size() - prefix.size() - 1);
    }
  }
  ~Wcpsim() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
    if (output_) fclose(output_);
  }
  const std::string &entry() const { return entry_; }

 private:
  pid_t pid_ = -1;
  FILE *output_ = nullptr;
  std::string entry_;
};

const char kStation[] =
    "<plist version=\"1.0\"><dict><key>raNm</key><string>Base</string>"
    "<key>raCl</key><true/></dict></plist>";

struct Case {
  const char *name;
  const char *login;     // what wcpsim offers
  bool allowLessSecure;  // wcpget's consent
  const char *password;  // given to wcpget
  int exitCode;
  const char *error;  // standard error on failure, after "wcpget: cannot read from ADDRESS: "
};

const Case kCases[] = {
    {"SRP", "srp", false, "pw", 0, ""},
    {"SRPWrongPassword", "srp", false, "wrong", 1, "wrong password (-16)\n"},
    {"ExchangeWithoutConsent", "exchange", false, "pw", 1, "only the less secure login is offered (-6768)\n"},
    {"Exchange", "exchange", true, "pw", 0, ""},
    {"PlainWithoutConsent", "plain", false, "pw", 1, "only the less secure login is offered (-6768)\n"},
    {"Plain", "plain", true, "pw", 0, ""},
    {"PlainWrongPassword", "plain", true, "wrong", 1, "wrong password (-16)\n"},
    {"AllOffered", "srp,exchange,plain", true, "pw", 0, ""},
};

class WcpgetProgram : public ::testing::TestWithParam<Case> {};

TEST_P(WcpgetProgram, LogsInAsTheStationOffersAndPrintsTheProperties) {
  const Case &c = GetParam();
  std::string station = WriteFile("wcpget_station.plist", kStation);
  std::string constants = WriteFile("wcpget_constants.plist",
                                    "<plist version=\"1.0\"><dict><key>srpSendKeySalt</key>"
                                    "<data>AAECAwQFBgcICQoLDA0ODw==</data><key>wcpScrambleAddend</key>"
                                    "<integer>3</integer></dict></plist>");
  Wcpsim sim({"--listen", "127.0.0.1:0", "--station", station, "--password", "pw", "--constants", constants,
              "--login", c.login});
  ASSERT_FALSE(sim.entry().empty());
  std::vector<std::string> arguments = {"--address", sim.entry(),   "--password",
                                        c.password,  "--constants", constants};
  if (c.allowLessSecure) arguments.push_back("--allow-less-secure");
  arguments.insert(arguments.end(), {"raNm", "raCl"});
  Result result = RunWcpget(arguments);
  EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
  EXPECT_EQ(result.err, c.exitCode == 0 ? "" : "wcpget: cannot read from " + sim.entry() + ": " + c.error);
  if (c.exitCode == 0) {
    EXPECT_NE(result.out.find("<key>raNm</key>\n\t<string>Base</string>"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("<key>raCl</key>\n\t<true/>"), std::string::npos) << result.out;
  } else {
    EXPECT_EQ(result.out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Logins, WcpgetProgram, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return info.param.name; });

class WcpgetReplies : public ::testing::Test {
 protected:
  Result Run(const std::vector<std::string> &simOptions, const std::vector<std::string> &codes,
             rlim_t addressSpaceLimit = 0) {
    std::string station = WriteFile("wcpget_station.plist", kStation);
    std::vector<std::string> arguments = {"--listen", "127.0.0.1:0", "--station", station, "--password", "pw"};
    arguments.insert(arguments.end(), simOptions.begin(), simOptions.end());
    Wcpsim sim(arguments);
    EXPECT_FALSE(sim.entry().empty());
    std::vector<std::string> get = {"--address", sim.entry(), "--password", "pw"};
    get.insert(get.end(), codes.begin(), codes.end());
    Result result = RunWcpget(get, addressSpaceLimit);
    entry_ = sim.entry();
    return result;
  }
  std::string entry_;
};

TEST_F(WcpgetReplies, AFailedTerminatorKeepsTheValues) {
  Result result = Run({"--read-end-status", "-7"}, {"raNm", "raCl"});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("<key>raNm</key>\n\t<string>Base</string>"), std::string::npos) << result.out;
  // Without a value the terminator's status is the failure.
  Result absent = Run({"--read-end-status", "-7"}, {"zzzz"});
  EXPECT_EQ(absent.exitCode, 1);
  EXPECT_THAT(absent.err, ::testing::EndsWith("(-5)\n"));
}

TEST_F(WcpgetReplies, AnEndlessReplyEndsAtTheCodesAsked) {
  Result result = Run({"--endless-reads", "on"}, {"raNm", "raCl"});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_THAT(result.err, ::testing::EndsWith("(-6743)\n"));
}

// A station that answers the first login request with a reply of the
// largest size, 16 MiB of empty dictionaries: the client refuses the size
// before reading the body, within 256 MiB of address space (reading and
// parsing the reply took gigabytes). The sanitizers' runtime reserves more
// address space than that by itself; there the error alone shows that the
// body was not read.
TEST_F(WcpgetReplies, AHugeFirstLoginReplyIsRefusedWithinBoundedMemory) {
  rlim_t limit = kSanitizerBuild ? 0 : rlim_t{256} << 20;
  Result result = Run({"--huge-login-reply", "on"}, {"raNm"}, limit);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "wcpget: cannot read from " + entry_ + ": " + "wrong size (-6743)\n");
  EXPECT_EQ(result.out, "");
}

// A station that answers a get after the login with the largest reply, a
// value of 16 MiB of empty dictionaries: wcpget reads and prints it within
// 1 GiB of address space (it took 1.6 GB).
TEST_F(WcpgetReplies, AHugeReplyAfterLoginIsReadWithinBoundedMemory) {
  rlim_t limit = kSanitizerBuild ? 0 : rlim_t{1} << 30;
  Result result = Run({"--huge-reply", "on"}, {"conf"}, limit);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err, "");
  EXPECT_NE(result.out.find("<dict>\n\t<key>conf</key>\n\t<array>\n\t\t<dict/>\n\t\t<dict/>\n"),
            std::string::npos);
  EXPECT_THAT(result.out, ::testing::EndsWith("\t</array>\n</dict>\n</plist>\n"));
}

// The same value within an address space too small to read it: wcpget says
// so and prints nothing (it printed the value as an empty dictionary).
TEST_F(WcpgetReplies, AHugeReplyTooLargeForTheMemoryIsAnError) {
  if (kSanitizerBuild) GTEST_SKIP() << "the sanitizers' runtime reserves more address space than the limit";
  Result result = Run({"--huge-reply", "on"}, {"conf"}, rlim_t{256} << 20);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "wcpget: cannot read from " + entry_ + ": " + "out of memory (-6728)\n");
  EXPECT_EQ(result.out, "");
}

TEST(WcpgetProgramErrors, RefusesBadArgumentsAndAStationThatIsNotThere) {
  Result usage = RunWcpget({"--address", "127.0.0.1:1"});
  EXPECT_EQ(usage.exitCode, 2);
  Result bad = RunWcpget({"--address", "127.0.0.1:1", "no such code"});
  EXPECT_EQ(bad.exitCode, 2);
  Result closed = RunWcpget({"--address", "127.0.0.1:1", "raNm"});
  EXPECT_EQ(closed.exitCode, 1);
  EXPECT_EQ(closed.err, "wcpget: cannot connect to 127.0.0.1:1: connection refused or host unreachable (-6753)\n");
}

// Both tools: --help, and what they print for files they cannot read.
TEST(ToolMessages, UsageOnHelpAndTheFileAndTheCauseOnFailure) {
  std::string station = WriteFile("tools_station.plist", kStation);
  std::string missing = ProcessTempFolder().File("tools_missing.plist");
  std::string folder = ProcessTempFolder().path();
  const struct {
    const char *program;
    std::vector<std::string> arguments;
    int exitCode;
    std::string out, err;  // prefixes
  } cases[] = {
      {WD_WCPGET_PATH, {"--help"}, 0, "usage: wcpget --address HOST:PORT", ""},
      {WD_WCPSIM_PATH, {"--help"}, 0, "usage: wcpsim --listen HOST:PORT", ""},
      {WD_WCPGET_PATH,
       {"--address", "127.0.0.1:1", "--constants", missing, "raNm"},
       1,
       "",
       "wcpget: cannot load constants " + missing + ": No such file or directory (2)\n"},
      {WD_WCPSIM_PATH,
       {"--listen", "127.0.0.1:0", "--station", station, "--constants", missing},
       1,
       "",
       "wcpsim: cannot load constants " + missing + ": No such file or directory (2)\n"},
      {WD_WCPSIM_PATH,
       {"--listen", "127.0.0.1:0", "--station", folder},
       1,
       "",
       "wcpsim: cannot load station " + folder + ": Is a directory (21)\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments[0] + " ... " + c.arguments.back());
    Result result = RunProgram(c.program, c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out.substr(0, c.out.size()), c.out);
    EXPECT_EQ(result.err, c.err);
  }
}

}  // namespace
