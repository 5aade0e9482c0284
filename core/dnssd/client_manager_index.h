// Look-ups of the DNS-SD client manager by key, so that a browse result, a
// TXT answer, a device change or a resolve costs the same whatever the
// number of instances browsed; and the slots of its TXT queries.
//
// TXT queries: at most kTallyhoTXTQueriesAtOnce exist at once (connecting,
// running, or ended with their reference not yet gone), at
// most kTallyhoTXTConnectsAtOnce of them connect at once (the manager's
// txtQueriesStarting); the others wait in
// order of arrival. A service that has no TXT record yet takes the slot of
// the query that has followed its record longest (that service keeps its
// record and waits to be followed again), so every instance is reported
// whatever the number announced; services waiting to be followed again take
// free slots, and every kTallyhoTXTTurnMs the queries that have followed
// their records longest give their slots to them (at most
// kTallyhoTXTConnectsAtOnce a turn), so that every record's change is seen
// in the end. When the daemon refuses a query for want of resources,
// the service waits again and nothing more starts until a query ends or
// the next turn comes (a turn comes also when no query runs).
//
// Manager locked; the maps and queues change on the main queue only.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "core/base/keyed_fifo.h"

struct TallyhoManagerService;
struct TallyhoManagerDevice;

constexpr int32_t kTallyhoTXTQueriesAtOnce = 256;
constexpr int32_t kTallyhoTXTConnectsAtOnce = 4;
constexpr uint32_t kTallyhoTXTTurnMs = 500;

struct TallyhoManagerIndex {
  // By interface, name, type and domain (case folded).
  std::unordered_map<std::string, TallyhoManagerService *> instances;
  // By full name (as given) and interface.
  std::unordered_multimap<std::string, TallyhoManagerService *> fullNames;
  // By the id of the TXT query the service follows.
  std::unordered_map<uint64_t, TallyhoManagerService *> txtQueries;
  // By device key (case folded).
  std::unordered_map<std::string, TallyhoManagerDevice *> devices;
  // The ends of the manager's lists, where new ones are appended.
  TallyhoManagerService *lastService = nullptr;
  TallyhoManagerDevice *lastDevice = nullptr;

  // TXT query slots.
  KeyedFifo<TallyhoManagerService *, TallyhoManagerService *> waitingFirst;  // no TXT record yet
  KeyedFifo<TallyhoManagerService *, TallyhoManagerService *> waitingAgain;  // keep theirs meanwhile
  KeyedFifo<TallyhoManagerService *, TallyhoManagerService *> answered;      // running, in order of first answer
  int32_t running = 0;     // queries whose reference is not gone yet
  int32_t preempting = 0;  // queries ended for a service without a record, slots not back yet
  bool refused = false;  // the daemon refused one; nothing starts until a query ends or a turn
  bool turnArmed = false;  // the timer of the next turn runs
};

std::string TallyhoIndex_InstanceKey(uint32_t interfaceIndex, const char *name, const char *type, const char *domain);
std::string TallyhoIndex_FullNameKey(const char *fullName, uint32_t interfaceIndex);
std::string TallyhoIndex_FoldCase(const char *text);

// The service (null when none) browsed as the instance.
TallyhoManagerService *TallyhoIndex_FindInstance(TallyhoManagerIndex *index, uint32_t interfaceIndex,
                                                 const char *name, const char *type, const char *domain);
// Lists a new service (its fullName set) under its instance and full name.
void TallyhoIndex_AddService(TallyhoManagerIndex *index, TallyhoManagerService *service);
// Forgets the service everywhere, its TXT query slot and place in line too.
void TallyhoIndex_RemoveService(TallyhoManagerIndex *index, TallyhoManagerService *service);
// The device whose key equals key ignoring case, or null.
TallyhoManagerDevice *TallyhoIndex_FindDevice(TallyhoManagerIndex *index, const char *key);
void TallyhoIndex_AddDevice(TallyhoManagerIndex *index, TallyhoManagerDevice *device, const char *key);
void TallyhoIndex_RemoveDevice(TallyhoManagerIndex *index, TallyhoManagerDevice *device);
