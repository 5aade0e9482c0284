/*
 * Runs service browsing and resolution as questions to the core. A resolution starts with SRV and
 * TXT; the SRV answer supplies the target, for which the address questions are then started.
 * OnAnswer receives the answers to all four, tells them apart by the question's address, and
 * stores the values in the resolution. After a change the caller's callback runs once port, TXT
 * and address are all present.
 */
#include "core/mdns/mdns_service_resolve.h"

#include <cstring>

#include "core/mdns/mdns_interfaces.h"
#include "core/mdns/mdns_names.h"
#include "core/mdns/mdns_service_names.h"

namespace {

void SetQuestion(CoreQuestion *q, const MDNSName *name, uint16_t qtype, MDNSInterfaceID interfaceID,
                 CoreQuestionCallback callback, void *context) {
  // This also clears the active flag, so a running question must be stopped before it is set up
  // again.
  memset(q, 0, sizeof *q);
  q->interfaceID = interfaceID;
  q->qname = *name;
  q->qtype = qtype;
  q->qclass = kRRClassIN;
  q->callback = callback;
  q->context = context;
}

bool HasIPv6Interface(const mDNS *m) {
  for (const NetworkInterfaceInfo *i = m->interfaces; i != nullptr; i = i->next) {
    if (i->address.type == kMDNSAddressIPv6) return true;
  }
  return false;
}

void StopAddressQuestions(mDNS *m, CoreServiceResolution *r) {
  // The internal stop is used because the lock is already held here, both in answer callbacks and
  // in mDNSCore_StopServiceResolve.
  if (r->a.active) mDNS_StopQuery_internal(m, &r->a);
  if (r->aaaa.active) mDNS_StopQuery_internal(m, &r->aaaa);
}

void Resolved(mDNS *m, CoreServiceResolution *r) {
  if (r->haveTXT && r->haveAddress && r->havePort && r->callback != nullptr) r->callback(m, r);
}

void OnAnswer(mDNS *m, CoreQuestion *q, const MDNSRecord *answer, int addRecord);

void OnSRV(mDNS *m, CoreServiceResolution *r, const MDNSRecord *answer) {
  const RDataSRV &srv = answer->rdata->u.srv;
  bool newTarget = !r->haveTarget || !MDNSSameName(&r->target, &srv.target);
  bool newPort = !r->havePort || r->port != srv.port;
  r->port = srv.port;
  r->havePort = true;
  if (newTarget) {
    // Must come before SetQuestion overwrites the two questions. Clearing haveAddress below holds
    // the callback back until the new target has an address, so the old host's address is not
    // reported with the new port.
    StopAddressQuestions(m, r);
    r->target = srv.target;
    r->haveTarget = true;
    r->haveAddress = false;
    SetQuestion(&r->a, &r->target, kRRTypeA, r->srv.interfaceID, OnAnswer, r);
    mDNS_StartQuery(m, &r->a);
    if (HasIPv6Interface(m)) {
      SetQuestion(&r->aaaa, &r->target, kRRTypeAAAA, r->srv.interfaceID, OnAnswer, r);
      mDNS_StartQuery(m, &r->aaaa);
    }
  } else if (newPort) {
    // The target is unchanged, so the known address still holds and only the port is news. A
    // repeated identical SRV record reports nothing.
    Resolved(m, r);
  }
}

void OnAnswer(mDNS *m, CoreQuestion *q, const MDNSRecord *answer, int addRecord) {
  // Values already stored stay as they are when their record goes away.
  if (addRecord == kAnswerRemoved) return;
  auto *r = static_cast<CoreServiceResolution *>(q->context);
  if (q == &r->srv) {
    OnSRV(m, r, answer);
  } else if (q == &r->txtQuestion) {
    if (answer->rdlength > kMaxResolvedTXT) return;
    memcpy(r->txt, answer->rdata->u.data, answer->rdlength);
    r->txtLength = answer->rdlength;
    r->haveTXT = true;
    Resolved(m, r);
  } else {
    // Clearing first leaves the last 12 bytes zero for IPv4. A and AAAA share this one field, so
    // the latest answer of either kind replaces the earlier one.
    r->address = MDNSAddress{};
    r->address.type = answer->rrtype == kRRTypeA ? kMDNSAddressIPv4 : kMDNSAddressIPv6;
    memcpy(r->address.ip, answer->rdata->u.data, answer->rrtype == kRRTypeA ? 4 : 16);
    r->interfaceID = answer->interfaceID;
    r->haveAddress = true;
    Resolved(m, r);
  }
}

}  // namespace

int32_t mDNSCore_StartServiceBrowse(mDNS *m, CoreQuestion *question, const MDNSName *type, const MDNSName *domain,
                                    MDNSInterfaceID interfaceID, CoreQuestionCallback callback, void *context) {
  MDNSName name;
  if (ConstructServiceName(&name, nullptr, type, domain) == nullptr) return kMDNSBadParamErr;
  SetQuestion(question, &name, kRRTypePTR, interfaceID, callback, context);
  return mDNS_StartQuery(m, question);
}

int32_t mDNSCore_StartServiceResolve(mDNS *m, CoreServiceResolution *resolution, const MDNSName *fullName,
                                     MDNSInterfaceID interfaceID, CoreResolveCallback callback, void *context) {
  // Clears the active flags too, so that a later stop skips address questions that were never
  // started. The resolution must not be running when it is passed here.
  memset(resolution, 0, sizeof *resolution);
  resolution->callback = callback;
  resolution->context = context;
  SetQuestion(&resolution->srv, fullName, kRRTypeSRV, interfaceID, OnAnswer, resolution);
  SetQuestion(&resolution->txtQuestion, fullName, kRRTypeTXT, interfaceID, OnAnswer, resolution);
  int32_t status = mDNS_StartQuery(m, &resolution->srv);
  if (status != kMDNSNoErr) return status;
  status = mDNS_StartQuery(m, &resolution->txtQuestion);
  if (status != kMDNSNoErr) mDNS_StopQuery(m, &resolution->srv);
  return status;
}

void mDNSCore_StopServiceResolve(mDNS *m, CoreServiceResolution *resolution) {
  // One lock spans all the stops, so no SRV answer can start new address questions between them.
  mDNS_Lock(m);
  if (resolution->srv.active) mDNS_StopQuery_internal(m, &resolution->srv);
  if (resolution->txtQuestion.active) mDNS_StopQuery_internal(m, &resolution->txtQuestion);
  StopAddressQuestions(m, resolution);
  mDNS_Unlock(m);
}
