// Service browsing and resolution on the core: a PTR question for a service
// type, and the four questions that resolve one instance (SRV and TXT of the
// instance, then A and AAAA of the SRV target). Under the core's lock or
// from the caller's thread (the starts take the lock); callbacks run with it held.
#pragma once

#include <cstdint>

#include "core/mdns/mdns_questions.h"

// TXT data longer than this is ignored.
constexpr uint16_t kMaxResolvedTXT = 2048;

// A PTR question for type.domain; kMDNSBadParamErr when the name cannot be built.
int32_t mDNSCore_StartServiceBrowse(mDNS *m, CoreQuestion *question, const MDNSName *type, const MDNSName *domain,
                                    MDNSInterfaceID interfaceID, CoreQuestionCallback callback, void *context);

struct CoreServiceResolution;
typedef void (*CoreResolveCallback)(mDNS *m, CoreServiceResolution *resolution);

struct CoreServiceResolution {
  // The result.
  MDNSInterfaceID interfaceID;
  MDNSAddress address;
  uint16_t port;  // host order
  uint16_t txtLength;
  uint8_t txt[kMaxResolvedTXT];

  CoreResolveCallback callback;
  void *context;

  // The core's.
  CoreQuestion srv;
  CoreQuestion txtQuestion;
  CoreQuestion a;
  CoreQuestion aaaa;
  MDNSName target;
  bool haveTarget;
  bool havePort;
  bool haveTXT;
  bool haveAddress;
};

// Starts the SRV and TXT questions for the instance's full name. The callback
// runs when TXT and an address are known, and again when they or the port
// change; removals are not reported.
int32_t mDNSCore_StartServiceResolve(mDNS *m, CoreServiceResolution *resolution, const MDNSName *fullName,
                                     MDNSInterfaceID interfaceID, CoreResolveCallback callback, void *context);
void mDNSCore_StopServiceResolve(mDNS *m, CoreServiceResolution *resolution);
