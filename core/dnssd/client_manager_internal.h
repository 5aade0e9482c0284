// Internal state of the DNS-SD client manager, shared by its files.
#pragma once

#include <dns_sd.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/base/four_char_code.h"
#include "core/log/log_utils.h"
#include "core/base/os_primitives.h"
#include "core/dnssd/client_manager.h"
#include "core/loop/task_queue.h"

constexpr uint32_t kTallyhoManagerMagic = four_char_codes::C("gmjb");
constexpr uint32_t kTallyhoManagerFreedMagic = four_char_codes::C("GMJB");
constexpr uint32_t kTallyhoServiceMagic = four_char_codes::C("vsjb");
constexpr uint32_t kTallyhoServiceFreedMagic = four_char_codes::C("VSJB");
constexpr uint32_t kTallyhoDeviceMagic = four_char_codes::C("vdjb");
constexpr uint32_t kTallyhoDeviceFreedMagic = four_char_codes::C("VDJB");

constexpr uint16_t kTallyhoTypeA = 1;
constexpr uint16_t kTallyhoTypeCNAME = 5;
constexpr uint16_t kTallyhoTypeTXT = 16;
constexpr uint16_t kTallyhoTypeAAAA = 28;
constexpr uint16_t kTallyhoTypeSRV = 33;
constexpr uint16_t kTallyhoClassIN = 1;

// Reply status: the network configuration changed.
constexpr int32_t kTallyhoConfigChanged = -65791;
// Reply status: no such record (a negative answer).
constexpr int32_t kTallyhoNoSuchRecord = -65554;

extern LogUtilsCategory gTallyhoManagerLog;
extern LogUtilsCategory gTallyhoManagerBrowsesLog;
extern LogUtilsCategory gTallyhoManagerEventsLog;
extern LogUtilsCategory gTallyhoManagerQueriesLog;
extern LogUtilsCategory gTallyhoManagerResolvesLog;

// A DNS-SD reference with the read source that feeds its replies to the main
// queue. Owned by the manager or a service; the source's cancel handler
// deallocates the reference.
struct TallyhoQuery {
  DNSServiceRef ref;
  TaskQueueSourceRef source;
};

struct TallyhoRData {
  TallyhoRData *next;
  uint16_t length;
  uint8_t bytes[];
};

struct TallyhoTXTQuery;

struct TallyhoManagerService {
  uint32_t magic;
  TallyhoManagerService *next;        // manager's list
  TallyhoManagerService *previous;
  TallyhoManagerService *deviceNext;  // device's list
  TallyhoManagerDevice *device;       // the device whose list holds it
  TallyhoManager *manager;
  int32_t count;  // browse adds minus removes
  char *deviceKey;
  char *fullName;  // of name, type and domain; null when they make none
  char *name;
  char *type;
  char *domain;
  uint32_t interfaceIndex;
  uint32_t interfaceIndexV6;
  char interfaceName[kTallyhoInterfaceNameMax + 1];
  TallyhoQuery txtQuery;
  TallyhoTXTQuery *txtStart;  // the TXT query while it connects, off the main queue
  uint64_t txtQueryId;        // the TXT query whose answers it takes, or 0
  TallyhoRData *rdataList;
  uint8_t *txt;
  uint16_t txtLength;
  uint8_t *srv;
  uint16_t srvLength;
};

struct TallyhoManagerDevice {
  uint32_t magic;
  TallyhoManagerDevice *next;
  TallyhoManagerDevice *previous;
  TallyhoManagerService *services;
  KVDictionaryRef record;
  char *key;  // case folded, as indexed
};

struct TallyhoSharedQuery;
struct TallyhoManagerIndex;

struct TallyhoManager {
  std::atomic<uint32_t> magic;
  Mutex lock;
  std::atomic<int32_t> refCount;
  // Guarded by lock.
  bool deleted;
  bool browsing;
  int32_t pendingEvents;
  uint32_t generation;  // counts browses started and stopped; events carry it
  TallyhoQuery browse;
  TallyhoManagerService *services;
  TallyhoManagerDevice *devices;
  TallyhoManagerIndex *index;  // client_manager_index.h
  TallyhoManagerEventCallback eventCallback;
  void *eventContext;
  KVStringRef id;
  TallyhoManagerTXTCallback txtCallback;
  TallyhoManagerKeyCallback keyCallback;
  void *callbackContext;
  uint64_t lastTXTQueryID;  // main queue
  int32_t txtQueriesStarting;
  // The record queries of running resolves (client_manager_shared_queries.h).
  Mutex queryLock;
  TallyhoSharedQuery *sharedQueries;
};

// TXT queries being connected, not yet watched (tests wait for them).
int32_t __TallyhoManager_TXTQueriesStarting(TallyhoManager *manager);

// The manager when the pointer is one (not freed), else null.
TallyhoManager *TallyhoManager_Valid(TallyhoManagerRef manager);
bool TallyhoManager_OnMainQueue();

// Builds a device's record from its services (main queue, manager locked).
int32_t __TallyhoManagerDevice_CreateRecord(TallyhoManagerDevice *device, KVDictionaryRef *outRecord);
int32_t __TallyhoManager_DefaultTXTCallBack(TallyhoManagerRef manager, TallyhoManagerDevice *device,
                                            TallyhoManagerService *preferredService, KVDictionaryRef record,
                                            void *context);
TallyhoManagerService *__TallyhoManagerDevice_PreferredService(TallyhoManagerDevice *device);


// A DNS wire name as text: every label followed by "."; with an escape
// character, "." and the escape are escaped and bytes up to 32 become the
// escape and three decimal digits. The name must end (root label) within
// length bytes, labels are at most 63 bytes and the name at most 255. Null
// when it is malformed; out holds kTallyhoNameTextSize bytes.
constexpr size_t kTallyhoNameTextSize = 255 * 4 + 2;
char *__TallyhoManager_DomainNameToText(char *out, const uint8_t *name, size_t length, char escape);
