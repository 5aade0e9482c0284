/*
 * Publishes numbered services through one avahi client, spread over entry groups of eight, and
 * then serves its event loop until told to withdraw them. Signal handlers set flags that the loop
 * acts on, and lines on stdout tell the parent process how far it has come. The groups stay in a
 * vector in order of creation, so a name's number also gives its group. Setup and update errors
 * end the role with a nonzero code.
 */
#include "tests/support/avahi_flood.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>
#include <avahi-common/simple-watch.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <vector>

namespace {

// Services per entry group: the daemon takes at most 32 records in one.
constexpr int kNamesPerGroup = 8;
const char kDiskType[] = "_wdisk._tcp";

// The handlers do no more than set these flags, because avahi and stdio calls are not allowed
// inside a signal handler.
volatile sig_atomic_t gWithdraw = 0;
volatile sig_atomic_t gUpdate = 0;

// Name i's TXT record: a disk's or a station's, with its own MAC address.
std::string FloodTXT(const std::string &type, const char *name, int i, const char *version) {
  char txt[160];
  if (type == kDiskType) {
    // The number fills the last two bytes of the address, high byte first: name 300 (0x12C) ends
    // in 01-2C. Addresses stay distinct up to 65535.
    snprintf(txt, sizeof txt, "sys=waMA=00-11-25-01-%02X-%02X,adVF=0x1", i >> 8, i & 0xFF);
  } else {
    snprintf(txt, sizeof txt,
             "syNm=%s,waMA=00:11:25:00:%02X:%02X,raMA=02:11:25:00:%02X:%02X,syWD=113,syFl=9,syVs=%s", name,
             i >> 8, i & 0xFF, i >> 8, i & 0xFF, version);
  }
  return txt;
}

std::string FloodName(int i) {
  char name[32];
  snprintf(name, sizeof name, "Flood-%04d", i);
  return name;
}

}  // namespace

std::string AvahiFloodRole(const std::string &type, int count) { return type + " " + std::to_string(count); }

// The daemon drops goodbyes of a client that takes thousands of names away
// at once, and their names stay in its cache for their lifetime: so they go
// a group every 20 ms.
int PublishAvahiFlood(const std::string &role) {
  std::istringstream words(role);
  std::string type;
  int names = 0;
  if (!(words >> type >> names)) return 5;
  signal(SIGTERM, [](int) { gWithdraw = 1; });
  signal(SIGUSR1, [](int) { gUpdate = 1; });
  AvahiSimplePoll *poll = avahi_simple_poll_new();
  int error = 0;
  AvahiClient *client = avahi_client_new(avahi_simple_poll_get(poll), AvahiClientFlags(0), nullptr, nullptr, &error);
  if (!client) {
    fprintf(stderr, "flood: %s\n", avahi_strerror(error));
    return 1;
  }
  std::vector<AvahiEntryGroup *> groups;
  for (int i = 0; i < names; ++i) {
    // A new group starts at names 0, 8, 16 and so on, after the full one before it is committed.
    // With 10 names the groups hold 8 and 2, and the last is committed after the loop.
    if (i % kNamesPerGroup == 0) {
      if (!groups.empty() && avahi_entry_group_commit(groups.back()) < 0) return 2;
      groups.push_back(avahi_entry_group_new(client, nullptr, nullptr));
      if (!groups.back()) return 3;
    }
    std::string name = FloodName(i);
    std::string txt = FloodTXT(type, name.c_str(), i, "7.9.1");
    if (avahi_entry_group_add_service(groups.back(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0),
                                      name.c_str(), type.c_str(), nullptr, nullptr, 5009, txt.c_str(), nullptr) < 0) {
      fprintf(stderr, "flood: %s\n", avahi_strerror(avahi_client_errno(client)));
      return 4;
    }
  }
  if (!groups.empty() && avahi_entry_group_commit(groups.back()) < 0) return 2;
  printf("published\n");
  // Output to a pipe is buffered in blocks, so without the flush the parent would wait for a line
  // that has not left this process.
  fflush(stdout);
  while (!gWithdraw) {
    // The 100 ms limit lets the loop notice a flag set just before the poll began to sleep.
    avahi_simple_poll_iterate(poll, 100);
    if (!gUpdate) continue;
    // Cleared before the work, so a SIGUSR1 that arrives during the updates causes another pass.
    gUpdate = 0;
    for (int i = 0; i < names; ++i) {
      std::string name = FloodName(i);
      std::string txt = FloodTXT(type, name.c_str(), i, "7.9.2");
      // The division finds the group the name was added to: name 19 is in group 2.
      if (avahi_entry_group_update_service_txt(groups[i / kNamesPerGroup], AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                               AvahiPublishFlags(0), name.c_str(), type.c_str(), nullptr,
                                               txt.c_str(), nullptr) < 0) {
        fprintf(stderr, "flood: %s\n", avahi_strerror(avahi_client_errno(client)));
        return 6;
      }
    }
    printf("updated\n");
    fflush(stdout);
  }
  for (AvahiEntryGroup *group : groups) {
    avahi_entry_group_free(group);
    // A zero timeout handles what is ready without waiting; the pause after it sets the pace.
    avahi_simple_poll_iterate(poll, 0);
    usleep(20000);
  }
  avahi_client_free(client);
  avahi_simple_poll_free(poll);
  printf("withdrawn\n");
  fflush(stdout);
  return 0;
}
