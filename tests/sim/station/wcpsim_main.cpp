// wcpsim: the simulated base station as a program.
//   wcpsim --listen HOST:PORT --station FILE [--password TEXT] [--constants FILE]
//          [--login srp|exchange|plain[,...]] [--advertise on|KNOB[,...]]
//          [--read-end-status STATUS] [--endless-reads on] [--huge-login-reply on]
//          [--huge-reply on]
// --login names the logins the station offers (all three when not given).
// --read-end-status puts STATUS in the terminator of every get reply;
// --endless-reads answers every get with value elements without end;
// --huge-login-reply answers the first SRP login request with 16 MiB of KVB0;
// --huge-reply answers every get with its first code's value only, the
// largest a reply may carry, of KVB0.
// --advertise registers the station as "_wendock._tcp" in DNS-SD under its
// syNm through the running avahi-daemon (--help names the knobs), withdrawn
// while a restart keeps the station down (a name in use is replaced by
// "Name (2)", "Name (3)" ...); a failed registration is reported
// on standard error. A factory reset (acRF) returns the store to FILE and the
// password to the factory one. FILE may script remote functions beside its
// properties (sim_function_file.h).
// Prints "listening on HOST:PORT" (the real port) once it accepts
// connections; SIGTERM or SIGINT end it. --help prints the usage.
#include <signal.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "core/kv/kv_owned.h"

#include "tests/sim/station/sim_advertise.h"
#include "tests/sim/station/sim_constants.h"
#include "tests/sim/station/sim_file.h"
#include "tests/sim/station/sim_function_file.h"
#include "tests/sim/station/sim_station.h"
#include "tests/sim/station/sim_store.h"
#include "tests/tools/tool_error_text.h"

namespace {

constexpr const char kUsage[] =
    "usage: wcpsim --listen HOST:PORT --station FILE [--password TEXT] [--constants FILE]"
    " [--login srp|exchange|plain[,...]] [--advertise on|KNOB[,...]] [--read-end-status STATUS]"
    " [--endless-reads on] [--huge-login-reply on] [--huge-reply on]\n";
constexpr const char kHelp[] =
    "--advertise registers the station as _wendock._tcp through the running avahi-daemon:\n"
    "  on, or a comma list of the knobs no-syFl, no-syWD, no-syVs, no-waMA (leave that\n"
    "  value out of the TXT record) and reverse (the TXT pairs in reverse order).\n";

int Usage(const char *problem) {
  fprintf(stderr, "wcpsim: %s\n%s", problem, kUsage);
  return 2;
}

// The dns_sd library answers -65537 when it reaches no avahi-daemon (none
// running, or no D-Bus system bus).
void ReportAdvertiseFailure(const char *when, int32_t err) {
  if (err == kDNSServiceErr_Unknown) {
    fprintf(stderr, "wcpsim: cannot advertise%s: no avahi-daemon answered (%d); DNS-SD needs avahi-daemon running on "
            "the D-Bus system bus\n", when, static_cast<int>(err));
  } else {
    fprintf(stderr, "wcpsim: cannot advertise%s: %s\n", when, ToolErrorText(err).c_str());
  }
}

// "127.0.0.1:5009", "[::1]:0" or "localhost:0".
bool ParseListen(const std::string &text, std::string *host, uint16_t *port) {
  size_t colon;
  if (!text.empty() && text[0] == '[') {
    size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':') return false;
    *host = text.substr(1, close - 1);
    colon = close + 1;
  } else {
    colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    *host = text.substr(0, colon);
    if (host->find(':') != std::string::npos) return false;
  }
  if (*host == "localhost") *host = "127.0.0.1";
  std::string digits = text.substr(colon + 1);
  if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  unsigned long value = strtoul(digits.c_str(), nullptr, 10);
  if (value > 65535) return false;
  *port = static_cast<uint16_t>(value);
  return true;
}

// "srp,exchange" to the SimLogin bits; 0 for an unknown or empty name.
uint32_t ParseLogins(const std::string &text) {
  uint32_t offered = 0;
  size_t start = 0;
  for (;;) {
    size_t comma = text.find(',', start);
    std::string name = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (name == "srp") {
      offered |= kSimLoginSRP;
    } else if (name == "exchange") {
      offered |= kSimLoginExchange;
    } else if (name == "plain") {
      offered |= kSimLoginPlain;
    } else {
      return 0;
    }
    if (comma == std::string::npos) return offered;
    start = comma + 1;
  }
}

int ReportStationFileFailure(const std::string &path, int32_t err, const std::string &at) {
  fprintf(stderr, "wcpsim: cannot load station %s: %s%s%s\n", path.c_str(), ToolErrorText(err).c_str(),
          at.empty() ? "" : " at ", at.c_str());
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  setenv("AVAHI_COMPAT_NOWARN", "1", 0);
  std::string listen, stationFile, constantsFile;
  std::optional<std::string> password;
  uint32_t logins = kSimLoginAll;
  std::optional<SimAdvertiseKnobs> advertise;
  int32_t readEndStatus = 0;
  bool endlessReads = false;
  bool hugeLoginReply = false;
  bool hugeReply = false;
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--help" || option == "-h") {
      fputs(kUsage, stdout);
      fputs(kHelp, stdout);
      return 0;
    }
    if (i + 1 >= argc) return Usage(("missing value of " + option).c_str());
    const char *value = argv[++i];
    if (option == "--listen") {
      listen = value;
    } else if (option == "--station") {
      stationFile = value;
    } else if (option == "--password") {
      password = value;
    } else if (option == "--constants") {
      constantsFile = value;
    } else if (option == "--login") {
      logins = ParseLogins(value);
      if (!logins) return Usage("--login takes srp, exchange or plain, separated by commas");
    } else if (option == "--read-end-status") {
      char *end = nullptr;
      long status = strtol(value, &end, 10);
      if (*value == '\0' || *end != '\0' || status < INT32_MIN || status > INT32_MAX) {
        return Usage("--read-end-status takes a status number");
      }
      readEndStatus = static_cast<int32_t>(status);
    } else if (option == "--endless-reads") {
      if (strcmp(value, "on") != 0) return Usage("--endless-reads takes on");
      endlessReads = true;
    } else if (option == "--huge-login-reply") {
      if (strcmp(value, "on") != 0) return Usage("--huge-login-reply takes on");
      hugeLoginReply = true;
    } else if (option == "--huge-reply") {
      if (strcmp(value, "on") != 0) return Usage("--huge-reply takes on");
      hugeReply = true;
    } else if (option == "--advertise") {
      advertise.emplace();
      if (!SimAdvertise_ParseKnobs(value, &*advertise)) return Usage("--advertise takes on or knobs");
    } else {
      return Usage(("unknown option " + option).c_str());
    }
  }
  if (listen.empty() || stationFile.empty()) return Usage("--listen and --station are required");
  std::string host;
  uint16_t port = 0;
  if (!ParseListen(listen, &host, &port)) return Usage("--listen needs HOST:PORT");

  SimConstants constants = SimConstants_Defaults();
  if (!constantsFile.empty()) {
    int32_t err = SimConstants_Load(constantsFile, &constants);
    if (err) {
      fprintf(stderr, "wcpsim: cannot load constants %s: %s\n", constantsFile.c_str(), ToolErrorText(err).c_str());
      return 1;
    }
  }
  SimStore store;
  KVOwned stationRoot;
  std::string failedCode;
  int32_t err = SimFile_ReadPropertyList(stationFile, stationRoot.out());
  if (!err) err = SimStore_LoadObject(stationRoot.get(), &store, &failedCode);
  if (err) return ReportStationFileFailure(stationFile, err, failedCode);

  // Blocked before any thread starts, so that only sigwait receives them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  // Declared first so that it outlives the station's restart thread.
  SimAdvertiser advertiser;
  SimStation station(constants);
  station.SetPassword(password);
  station.SetLogins(logins);
  station.SetStore(store);
  station.SaveFactoryDefaults();
  err = SimFunctions_Load(stationRoot.get(), &station.Script(), &failedCode);
  if (err) return ReportStationFileFailure(stationFile, err, failedCode);
  station.Script().SetReadEndStatus(readEndStatus);
  station.Script().SetHugeReadValues(hugeReply);
  if (endlessReads) station.SetFault({SimFaultKind::kEndless, 0, 20, -1});
  if (hugeLoginReply) station.SetLoginFault({SimLoginFaultKind::kHugeBody, kSimCommandSRP, 1, 0, {}});
  if (advertise) {
    SimAdvertise_FollowRestarts(&station, &advertiser, *advertise,
                                [](int32_t failed) { ReportAdvertiseFailure(" after the restart", failed); });
  }
  err = station.Start(host, port);
  if (err) {
    fprintf(stderr, "wcpsim: cannot listen on %s: %s\n", listen.c_str(), ToolErrorText(err).c_str());
    return 1;
  }
  if (advertise) {
    err = SimAdvertise_Store(&advertiser, store, station.port(), *advertise);
    if (err) {
      ReportAdvertiseFailure("", err);
      return 1;
    }
  }
  printf("listening on %s\n", station.Entry().c_str());
  fflush(stdout);

  int received = 0;
  sigwait(&signals, &received);
  station.Stop();
  return 0;
}
