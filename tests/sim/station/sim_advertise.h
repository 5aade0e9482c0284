// The simulated station's DNS-SD advertisement: a "_wendock._tcp" service
// whose instance name is the station name and whose TXT record is one string
// of comma-separated key=value pairs ('\' escapes ',', '=' and '\').
// Registered through the dns_sd library (the daemon of the test network).
// One thread uses an advertiser at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <dns_sd.h>

#include "tests/sim/station/sim_station.h"
#include "tests/sim/station/sim_store.h"

using SimTXTPairs = std::vector<std::pair<std::string, std::string>>;

// Which identity values the advertisement leaves out, and their order.
struct SimAdvertiseKnobs {
  bool omitFlags = false;      // syFl
  bool omitWDFlags = false;    // syWD
  bool omitVersion = false;    // syVs
  bool omitWANMAC = false;     // waMA
  bool reverseKeys = false;    // pairs in reverse order
};

// The identity values of the store as TXT pairs (syNm, waMA, raMA, raM2,
// laMA, syWD, syFl, syVs, syDs, srcv, each when stored).
SimTXTPairs SimAdvertise_PairsFromStore(const SimStore &store);
// Knobs from "on" or a comma list of no-syFl, no-syWD, no-syVs, no-waMA and
// reverse; false for an unknown word.
bool SimAdvertise_ParseKnobs(const std::string &text, SimAdvertiseKnobs *knobs);
// The pairs with the knobs applied.
SimTXTPairs SimAdvertise_ApplyKnobs(const SimTXTPairs &pairs, const SimAdvertiseKnobs &knobs);
// TXT data: one length-prefixed string holding the escaped pair text (cut
// to 255 bytes, the most one string can carry).
std::vector<uint8_t> SimAdvertise_TXTData(const SimTXTPairs &pairs);

class SimAdvertiser {
 public:
  SimAdvertiser() = default;
  ~SimAdvertiser() { Withdraw(); }
  SimAdvertiser(const SimAdvertiser &) = delete;
  SimAdvertiser &operator=(const SimAdvertiser &) = delete;

  // Registers the instance (the name is used as given, bytes and all) on
  // every interface. A DNS-SD error code; 0 on success.
  int32_t Advertise(const std::string &instanceName, uint16_t port, const SimTXTPairs &pairs);
  // Replaces the TXT record of the running registration.
  int32_t UpdateTXT(const SimTXTPairs &pairs);
  // Ends the registration (the daemon sends its goodbye).
  void Withdraw();
  bool Advertising() const { return registration_ != nullptr; }

 private:
  DNSServiceRef registration_ = nullptr;
};

// The name a station takes when its name is in use: "Office" becomes
// "Office (2)", "Office (2)" becomes "Office (3)", cut to fit one label.
std::string SimAdvertise_ConflictName(const std::string &name);
// Advertises the store's station under its syNm ("wcpsim" when it has
// none) with the knobs applied; while the name is in use, under the next
// conflict name.
int32_t SimAdvertise_Store(SimAdvertiser *advertiser, const SimStore &store, uint16_t port,
                           const SimAdvertiseKnobs &knobs);
// Makes the advertisement follow the station's restarts: withdrawn once the
// station is down, advertised again from its store once it listens (`failed`,
// when given, gets the error of a registration that fails then). Set before
// the station starts; the advertiser must outlive the station.
void SimAdvertise_FollowRestarts(SimStation *station, SimAdvertiser *advertiser, const SimAdvertiseKnobs &knobs,
                                 std::function<void(int32_t)> failed = {});
