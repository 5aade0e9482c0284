// The wcpsim program as other suites start it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/base/four_char_code.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "station/handle/base_station_handle.h"
#include "tests/sim/station/sim_advertise.h"
#include "tests/sim/wcpsim_launch.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wcp_golden.h"

using four_char_codes::C;


namespace {

// Puts the text into a file of the process's temporary folder and returns the path for a command
// line. The stream is a temporary, so it is flushed and closed at the end of its statement, before
// a child can open the file. A second call with the same name replaces the earlier content.
std::string WriteFile(const std::string &name, const std::string &text) {
  std::string path = ProcessTempFolder().File(name);
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// A started child. The output is the read end of the pipe on its standard output and stays null
// when the launch fails. Nothing is cleaned up on destruction, so a test reaps the pid with Wait
// and closes the output itself.
struct Program {
  pid_t pid = -1;
  FILE *output = nullptr;
};

// A failed pipe or fork shows as pid -1. A failed exec does not: the pid is valid, and the child
// ends with code 127 without printing a line.
Program Start(const std::vector<std::string> &arguments) {
  Program program;
  program.pid = LaunchWcpsim(arguments, &program.output);
  return program;
}

// Blocks until the child ends, and reaps it. The result is the raw wait status, which has to be
// taken apart with WIFEXITED and WEXITSTATUS before it is compared with an exit code.
int Wait(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// The parameter is the host as it is written in an address, so the IPv6 one carries its brackets
// and a colon with a port can follow either.
class WcpsimProgram : public ::testing::TestWithParam<const char *> {};

TEST_P(WcpsimProgram, ListensAnswersAndEndsOnSigterm) {
  std::string station =
      WriteFile("wcpsim_station.plist",
                "<plist version=\"1.0\"><dict><key>raNm</key><string>Base</string></dict></plist>");
  // The table and addend given here have to agree with the scramble filled in below, because the
  // request header is built with that one.
  std::string constants = WriteFile("wcpsim_constants.plist",
                                    "<plist version=\"1.0\"><dict><key>wcpScrambleTable</key>"
                                    "<data>AAECAwQFBgcICQoLDA0ODw==</data><key>wcpScrambleAddend</key>"
                                    "<integer>9</integer></dict></plist>");
  std::string host = GetParam();
  // Port 0 leaves the choice of a free port to the system, so parallel runs do not collide. The
  // program's first line tells which one it got.
  Program program =
      Start({"--listen", host + ":0", "--station", station, "--password", "pw", "--constants", constants});
  ASSERT_GT(program.pid, 0);
  char line[128] = {};
  // Blocks until the program prints its line, and returns null if it ends without one. The client
  // below cannot connect before this, as the line carries the port.
  ASSERT_NE(fgets(line, sizeof(line), program.output), nullptr);
  std::string text = line;
  std::string prefix = "listening on " + host + ":";
  // With position 0, rfind can match only at the very start, which makes this a starts-with test.
  ASSERT_EQ(text.rfind(prefix, 0), 0u) << text;
  ASSERT_EQ(text.back(), '\n');
  int port = std::stoi(text.substr(prefix.size()));
  EXPECT_GT(port, 0);

  golden::Scramble scramble{};
  for (int i = 0; i < 16; ++i) scramble.table[i] = static_cast<uint8_t>(i);
  scramble.addend = 9;
  golden::Bytes body = golden::GetBody({C("raNm")});
  // The header is computed over the body too, so the body has to be complete first. On the wire it
  // follows the header.
  golden::Bytes request = golden::Header(scramble, 20, 0, 12, body, "pw");
  request.insert(request.end(), body.begin(), body.end());
  {
    // The client lives in a block of its own, so it is gone before the program is told to stop.
    golden::Client client(host + ":" + std::to_string(port));
    ASSERT_TRUE(client.Send(request));
    golden::Bytes reply = client.ReceiveAll();
    ASSERT_EQ(reply.size(), 128u + 16 + 16);
    EXPECT_EQ(golden::Get32(reply, 32), 0u);
    // The name starts 12 bytes past the first 128, at 140. The size check above comes first, since
    // it keeps these bytes within the reply.
    EXPECT_EQ(golden::Bytes(reply.begin() + 140, reply.begin() + 144), (golden::Bytes{'B', 'a', 's', 'e'}));
  }

  // SIGTERM has to lead to an ordinary exit with code 0. A program killed by the signal itself
  // would make WIFEXITED false.
  kill(program.pid, SIGTERM);
  int status = Wait(program.pid);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  fclose(program.output);
}

INSTANTIATE_TEST_SUITE_P(Loopback, WcpsimProgram, ::testing::Values("127.0.0.1", "[::1]"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // addresses themselves cannot serve as names.
                           return std::string(info.param) == "[::1]" ? "IPv6" : "IPv4";
                         });

TEST(WcpsimProgramErrors, RefusesBadArgumentsAndFiles) {
  std::string station =
      WriteFile("wcpsim_bad_station.plist",
                "<plist version=\"1.0\"><dict><key>raTX</key><integer>300</integer></dict></plist>");
  std::string badFunction = WriteFile(
      "wcpsim_bad_function.plist",
      "<plist version=\"1.0\"><dict><key>functions</key><dict><key>diskd.eraseDisk</key>"
      "<dict><key>status</key><string>no</string></dict></dict></dict></plist>");
  // In order: a function whose status is a text, no station file, an address without a port, a
  // station file with raTX 300, and a station file that does not exist. Each child has to end by
  // itself with a non-zero code and an empty standard output, where fgets returns null.
  const std::vector<std::string> cases[] = {
      {"--listen", "127.0.0.1:0", "--station", badFunction},
      {"--listen", "127.0.0.1:0"},
      {"--listen", "127.0.0.1", "--station", station},
      {"--listen", "127.0.0.1:0", "--station", station},
      {"--listen", "127.0.0.1:0", "--station", station + ".missing"},
  };
  for (const auto &arguments : cases) {
    Program program = Start(arguments);
    ASSERT_GT(program.pid, 0);
    char line[128];
    EXPECT_EQ(fgets(line, sizeof(line), program.output), nullptr);
    int status = Wait(program.pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_NE(WEXITSTATUS(status), 0);
    fclose(program.output);
  }
}

// The README's disk station: it accepts an erase and reports its progress
// and end, refuses an archive for want of room, and lets its users be
// disconnected; the reports reach the settings too.
TEST(WcpsimProgramFunctions, TheStationFileScriptsTheDiskCalls) {
  // Without WD_SOURCE_DIR the fixture is looked up from the working directory.
  const char *root = getenv("WD_SOURCE_DIR");
  const std::string file = std::string(root ? root : ".") + "/tests/station/fixtures/disk_station.plist";
  Program program = Start({"--listen", "127.0.0.1:0", "--station", file, "--password", "pw"});
  ASSERT_GT(program.pid, 0);
  char line[128] = {};
  ASSERT_NE(fgets(line, sizeof(line), program.output), nullptr);
  std::string text = line;
  std::string address = text.substr(text.find("127.0.0.1"), text.size() - 1 - text.find("127.0.0.1"));

  BaseStationHandle *handle = nullptr;
  ASSERT_EQ(BaseStationHandle_OpenWithAddress(&handle, address.c_str(), "pw"), 0);
  KVOwned erase, archive, message;
  ASSERT_EQ(KVCreateFormatted(nullptr, erase.out(), "{method=%ivolumeName=%suuid=%s}", 0, "Fresh", "disk-internal"),
            0);
  ASSERT_EQ(KVCreateFormatted(nullptr, archive.out(), "{srcUUID=%sdstUUID=%s}", "part-internal", "part-usb"), 0);
  message.reset(KVStringCreateWithCString(nullptr, "bye", kKVStringEncodingUTF8));
  EXPECT_EQ(BaseStationHandle_EraseDisk(handle, erase.get()), 0);
  EXPECT_EQ(BaseStationHandle_ArchiveDisk(handle, archive.get()), -6763);
  EXPECT_EQ(BaseStationHandle_DisconnectDiskUsers(handle, message.get()), 0);
  bool changed = false;
  // The fetch has to succeed first, because the value is then read from the handle's own
  // BaseStation.
  ASSERT_EQ(BaseStationHandle_FetchProperty(handle, C("deSt"), 10000, &changed), 0);
  KVTypeRef status = nullptr;
  ASSERT_EQ(BaseStationHandle_GetBaseStation(handle)->GetProperty(C("deSt"), &status, kModeDevice), 0);
  char *word = nullptr;
  // The extractor allocates the text, so the test frees it; the status itself is not released
  // here.
  ASSERT_EQ(KVExtractFormatted(status, &word, "status:utf8"), 0);
  EXPECT_STREQ(word, "prepareComplete");
  free(word);
  BaseStationHandle_Close(handle);

  kill(program.pid, SIGTERM);
  Wait(program.pid);
  fclose(program.output);
}

// Every knob word --help lists is one the program takes.
TEST(WcpsimProgramHelp, ListsTheAdvertiseKnobs) {
  // Starting at -1 keeps a status that was never filled in from passing as exit code 0.
  int status = -1;
  std::string help = RunProgramToEnd(WD_WCPSIM_PATH, {"--help"}, {}, {}, &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  for (const char *word : {"on", "no-syFl", "no-syWD", "no-syVs", "no-waMA", "reverse"}) {
    EXPECT_NE(help.find(word), std::string::npos) << word << " missing from\n" << help;
    SimAdvertiseKnobs knobs;
    EXPECT_TRUE(SimAdvertise_ParseKnobs(word, &knobs)) << word;
  }
}

// With no daemon to answer (the system bus points nowhere), --advertise ends
// with one line that says what DNS-SD needs: no warning of the dns_sd
// library (the program sets AVAHI_COMPAT_NOWARN itself), no listening line.
TEST(WcpsimProgramErrors, AdvertisingWithoutADaemonSaysSoInOneLine) {
  std::string station =
      WriteFile("wcpsim_advertise_station.plist",
                "<plist version=\"1.0\"><dict><key>syNm</key><string>Base</string></dict></plist>");
  // The test never creates this socket path, so no system bus can be reached through it.
  std::string bus = "unix:path=" + ProcessTempFolder().File("no_bus");
  int status = -1;
  std::string output = RunProgramToEnd(
      WD_WCPSIM_PATH, {"--listen", "127.0.0.1:0", "--station", station, "--advertise", "on"},
      {"AVAHI_COMPAT_NOWARN", "DBUS_SYSTEM_BUS_ADDRESS"}, {"DBUS_SYSTEM_BUS_ADDRESS=" + bus}, &status);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(
      output,
      "wcpsim: cannot advertise: no avahi-daemon answered (-65537); DNS-SD needs avahi-daemon running on the "
      "D-Bus system bus\n");
}

}  // namespace
