/*
 * Lets several resolves listen to one running record query, each at its own pace. Join finds a
 * matching query in the manager's list or starts one; Process then reads the socket under the
 * query lock, and the callback appends what arrives to a numbered list and wakes the uses. Read
 * copies out what a use has not seen and moves its position, which lets Trim drop old answers. A
 * query that failed is unlisted, so new resolves start afresh, but it lives until its last use
 * leaves.
 */
#include "core/dnssd/client_manager_shared_queries.h"

#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "core/dnssd/client_manager_internal.h"
#include "core/dnssd/dns_sd_calls.h"
#include "core/kv/kv_errors.h"

struct TallyhoSharedQuery {
  TallyhoSharedQuery *next;  // the manager's joinable queries
  TallyhoManager *manager;
  DNSServiceRef ref;  // null while being started
  int socket;
  bool joinable;    // listed in the manager: a new resolve may join it
  int32_t failure;  // the error that ended it, or 0
  char *name;
  uint16_t rrtype;
  uint32_t interfaceIndex;
  TallyhoQueryUse *uses;
  int readerWakeFD;  // while a use reads the socket: its wake, not signalled (it reads the answers next)
  TallyhoQueryAnswer *answers;  // in order of arrival
  uint64_t nextSequence;
};

namespace {

class QueryLock {
 public:
  explicit QueryLock(TallyhoManager *manager) : manager_(manager) { Mutex_Lock(&manager_->queryLock); }
  ~QueryLock() { Mutex_Unlock(&manager_->queryLock); }
  QueryLock(const QueryLock &) = delete;
  QueryLock &operator=(const QueryLock &) = delete;

 private:
  TallyhoManager *manager_;
};

// Adds one to the eventfd of each use except the one now inside Process. Outside Process
// readerWakeFD is -1, which matches no real descriptor, so every use is signalled.
void Wake(TallyhoSharedQuery *query) {
  for (TallyhoQueryUse *use = query->uses; use; use = use->next) {
    if (use->wakeFD == query->readerWakeFD) continue;
    uint64_t one = 1;
    // A full counter (EAGAIN) is signalled already.
    [[maybe_unused]] ssize_t written = write(use->wakeFD, &one, sizeof one);
  }
}

// Locked.
void Unlist(TallyhoSharedQuery *query) {
  if (!query->joinable) return;
  for (TallyhoSharedQuery **link = &query->manager->sharedQueries; *link; link = &(*link)->next) {
    if (*link == query) {
      *link = query->next;
      break;
    }
  }
  query->joinable = false;
}

// Locked.
void Fail(TallyhoSharedQuery *query, int32_t error) {
  // The first error is kept. Unlisting makes the next Join for this question start a new query,
  // while the present uses keep this one until they leave.
  if (query->failure == kNoErr) query->failure = error;
  Unlist(query);
  Wake(query);
}

// Interface, type, class and data bytes must agree, but the name is not compared. The lengths are
// checked first, so memcmp stays within both buffers.
bool Takes(const TallyhoQueryAnswer *add, const TallyhoQueryAnswer *removal) {
  return (add->flags & kDNSServiceFlagsAdd) && !add->withdrawn && add->interfaceIndex == removal->interfaceIndex &&
         add->rrtype == removal->rrtype && add->rrclass == removal->rrclass && add->rdlen == removal->rdlen &&
         memcmp(add->rdata, removal->rdata, add->rdlen) == 0;
}

TallyhoQueryAnswer *NewAnswer(DNSServiceFlags flags, uint32_t interfaceIndex, DNSServiceErrorType errorCode,
                              const char *fullname, uint16_t rrtype, uint16_t rrclass, uint16_t rdlen,
                              const void *rdata) {
  auto *answer = static_cast<TallyhoQueryAnswer *>(malloc(sizeof(TallyhoQueryAnswer) + rdlen));
  if (!answer) return nullptr;
  *answer = {nullptr, 0, flags, interfaceIndex, errorCode, rrtype, rrclass, false, nullptr, rdlen};
  answer->fullname = strdup(fullname ? fullname : "");
  if (!answer->fullname) {
    free(answer);
    return nullptr;
  }
  if (rdlen) memcpy(answer->rdata, rdata, rdlen);
  return answer;
}

TallyhoQueryAnswer *CopyAnswer(const TallyhoQueryAnswer *answer) {
  return NewAnswer(answer->flags, answer->interfaceIndex, answer->errorCode, answer->fullname, answer->rrtype,
                   answer->rrclass, answer->rdlen, answer->rdata);
}

// The callback of every shared query; runs in TallyhoSharedQuery_Process.
void AnswerCallBack(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex, DNSServiceErrorType errorCode,
                    const char *fullname, uint16_t rrtype, uint16_t rrclass, uint16_t rdlen, const void *rdata,
                    uint32_t, void *context) {
  auto *query = static_cast<TallyhoSharedQuery *>(context);
  // Dropped before it gets a sequence number; any other error code is stored and reaches the uses
  // as an answer.
  if (errorCode == kTallyhoConfigChanged) return;
  TallyhoQueryAnswer *answer = NewAnswer(flags, interfaceIndex, errorCode, fullname, rrtype, rrclass, rdlen, rdata);
  if (!answer) {
    // A lost answer would leave the uses waiting for it.
    Fail(query, kNoMemoryErr);
    return;
  }
  answer->sequence = query->nextSequence++;
  TallyhoQueryAnswer **link = &query->answers;
  // Walks the whole list, both to find the tail and to mark each add this removal takes back. With
  // an add at 0 and its removal at 1, a use that has read 0 still reads 1, while one joining at 2
  // reads neither.
  for (; *link; link = &(*link)->next) {
    if (!(flags & kDNSServiceFlagsAdd) && Takes(*link, answer)) (*link)->withdrawn = true;
  }
  *link = answer;
  Wake(query);
}

// Whether the use still has to read the answer.
bool Unread(const TallyhoQueryUse *use, const TallyhoQueryAnswer *answer) {
  // For a use that joined at 5 and has read nothing, answers 0 to 4 count only if they are adds
  // still in force, and 5 onwards count whatever they are.
  if (answer->sequence < use->nextSequence) return false;
  if (answer->sequence >= use->joinedAt) return true;
  return (answer->flags & kDNSServiceFlagsAdd) && !answer->withdrawn;
}

// Locked: drops the answers that no use will read and no joining use needs.
void Trim(TallyhoSharedQuery *query) {
  // A new use stands at 0, so nothing is dropped until it has read. With uses at 3 and 7, answers
  // 0 to 2 go, except adds still in force, which a later joiner needs.
  uint64_t oldest = query->nextSequence;
  for (const TallyhoQueryUse *use = query->uses; use; use = use->next) {
    if (use->nextSequence < oldest) oldest = use->nextSequence;
  }
  TallyhoQueryAnswer **link = &query->answers;
  while (*link) {
    TallyhoQueryAnswer *answer = *link;
    bool holds = (answer->flags & kDNSServiceFlagsAdd) && !answer->withdrawn;
    if (answer->sequence < oldest && !holds) {
      *link = answer->next;
      free(answer->fullname);
      free(answer);
    } else {
      link = &answer->next;
    }
  }
}

void FreeQuery(TallyhoSharedQuery *query) {
  if (query->ref) TallyhoDNSSD()->refDeallocate(query->ref);
  TallyhoSharedQuery_FreeAnswers(query->answers);
  free(query->name);
  free(query);
}

// Locked: unlinks the use; the query when it has no use left, else null.
TallyhoSharedQuery *RemoveUse(TallyhoQueryUse *use) {
  TallyhoSharedQuery *query = use->query;
  for (TallyhoQueryUse **link = &query->uses; *link; link = &(*link)->next) {
    if (*link == use) {
      *link = use->next;
      break;
    }
  }
  free(use);
  if (query->uses) {
    Trim(query);
    return nullptr;
  }
  // Done under the same lock as removing the last use, so Join cannot find a query that the caller
  // is about to free.
  Unlist(query);
  return query;
}

}  // namespace

int32_t TallyhoSharedQuery_Join(TallyhoManager *manager, const char *name, uint16_t rrtype,
                                uint32_t interfaceIndex, int wakeFD, TallyhoQueryUse **outUse) {
  auto *use = static_cast<TallyhoQueryUse *>(calloc(1, sizeof(TallyhoQueryUse)));
  if (!use) return kNoMemoryErr;
  use->wakeFD = wakeFD;
  TallyhoSharedQuery *query = nullptr;
  {
    QueryLock hold(manager);
    for (query = manager->sharedQueries; query; query = query->next) {
      if (query->rrtype == rrtype && query->interfaceIndex == interfaceIndex && strcmp(query->name, name) == 0) break;
    }
    if (query) {
      use->query = query;
      // nextSequence stays 0 from calloc, so the first Read covers earlier answers too. Nothing is
      // written to wakeFD here: answers already held are found by calling Read.
      use->joinedAt = query->nextSequence;
      use->next = query->uses;
      query->uses = use;
      *outUse = use;
      return kNoErr;
    }
    query = static_cast<TallyhoSharedQuery *>(calloc(1, sizeof(TallyhoSharedQuery)));
    char *copy = query ? strdup(name) : nullptr;
    if (!copy) {
      free(query);
      free(use);
      return kNoMemoryErr;
    }
    query->manager = manager;
    query->socket = -1;
    query->readerWakeFD = -1;
    query->name = copy;
    query->rrtype = rrtype;
    query->interfaceIndex = interfaceIndex;
    query->uses = use;
    use->query = query;
    // Listed while it starts, so that resolves asking the same wait for it.
    query->joinable = true;
    query->next = manager->sharedQueries;
    manager->sharedQueries = query;
  }
  // The lock is free during this call, so other queries go on. The query cannot vanish meanwhile:
  // its first use, not handed out yet, keeps it alive.
  DNSServiceRef ref = nullptr;
  int32_t error = TallyhoDNSSD()->queryRecord(&ref, 0, interfaceIndex, name, rrtype, kTallyhoClassIN,
                                              AnswerCallBack, query);
  TallyhoSharedQuery *unused = nullptr;
  {
    QueryLock hold(manager);
    if (error == kDNSServiceErr_NoError) {
      query->ref = ref;
      query->socket = TallyhoDNSSD()->refSockFD(ref);
      Wake(query);
    } else {
      // Others may have joined during the start. They are woken and learn the error from Read, and
      // the last to leave frees the query; unused is then null.
      Fail(query, error);
      unused = RemoveUse(use);
    }
  }
  if (error != kDNSServiceErr_NoError) {
    if (unused) FreeQuery(unused);
    return error;
  }
  *outUse = use;
  return kNoErr;
}

void TallyhoSharedQuery_Leave(TallyhoManager *manager, TallyhoQueryUse *use) {
  TallyhoSharedQuery *unused = nullptr;
  {
    QueryLock hold(manager);
    unused = RemoveUse(use);
  }
  if (unused) FreeQuery(unused);
}

int TallyhoSharedQuery_Socket(TallyhoManager *manager, const TallyhoQueryUse *use) {
  QueryLock hold(manager);
  return use->query->failure == kNoErr ? use->query->socket : -1;
}

int32_t TallyhoSharedQuery_Process(TallyhoManager *manager, TallyhoQueryUse *use) {
  QueryLock hold(manager);
  TallyhoSharedQuery *query = use->query;
  if (!query->ref || query->failure != kNoErr) return kNoErr;
  // Another use may have read what woke this one.
  pollfd ready{query->socket, POLLIN, 0};
  // The zero timeout only tests the socket; processResult could otherwise block with the query
  // lock held, stopping every query of the manager.
  if (poll(&ready, 1, 0) <= 0) return kNoErr;
  query->readerWakeFD = use->wakeFD;
  int32_t error = TallyhoDNSSD()->processResult(query->ref);
  // Cleared before Fail, so a read error signals this use's eventfd too.
  query->readerWakeFD = -1;
  if (error != kDNSServiceErr_NoError) Fail(query, error);
  return error;
}

TallyhoQueryAnswer *TallyhoSharedQuery_Read(TallyhoManager *manager, TallyhoQueryUse *use, int32_t *failure) {
  QueryLock hold(manager);
  TallyhoSharedQuery *query = use->query;
  TallyhoQueryAnswer *copies = nullptr;
  TallyhoQueryAnswer **tail = &copies;
  for (const TallyhoQueryAnswer *answer = query->answers; answer; answer = answer->next) {
    if (!Unread(use, answer)) continue;
    TallyhoQueryAnswer *copy = CopyAnswer(answer);
    if (!copy) {
      // The position has not moved yet, so the partial copy can go and a later Read starts from
      // the same place.
      TallyhoSharedQuery_FreeAnswers(copies);
      *failure = kNoMemoryErr;
      return nullptr;
    }
    *tail = copy;
    tail = &copy->next;
  }
  use->nextSequence = query->nextSequence;
  *failure = query->failure;
  Trim(query);
  return copies;
}

void TallyhoSharedQuery_FreeAnswers(TallyhoQueryAnswer *answers) {
  while (answers) {
    TallyhoQueryAnswer *next = answers->next;
    free(answers->fullname);
    free(answers);
    answers = next;
  }
}
