// Record queries of address resolution, shared by the resolves of one manager.
//
// Every dns_sd query costs the daemon a browser of its own, so resolves
// that ask the same question (name, record type, interface) while a query for
// it runs use that query instead of starting another. The query keeps the
// answers it was given; each use reads them from its own position. A use that
// joins a running query first reads the answers that still hold (those with
// the add flag that no later answer took back), in their order of arrival,
// which is what a query of its own would be given first. The query ends with
// its last use.
//
// Threads: any thread; the manager's query lock guards every query. The
// answer callbacks run inside TallyhoSharedQuery_Process, under that lock.
#pragma once

#include <dns_sd.h>

#include <cstdint>

struct TallyhoManager;
struct TallyhoSharedQuery;

struct TallyhoQueryAnswer {
  TallyhoQueryAnswer *next;
  uint64_t sequence;  // order of arrival on its query
  DNSServiceFlags flags;
  uint32_t interfaceIndex;
  DNSServiceErrorType errorCode;
  uint16_t rrtype;
  uint16_t rrclass;
  bool withdrawn;  // an answer without the add flag took it back
  char *fullname;
  uint16_t rdlen;
  uint8_t rdata[];
};

// One resolve's use of a shared query.
struct TallyhoQueryUse {
  TallyhoQueryUse *next;  // the query's uses
  TallyhoSharedQuery *query;
  int wakeFD;             // the resolve's eventfd: signalled by every answer and failure
  uint64_t joinedAt;      // answers before it are read only while they hold
  uint64_t nextSequence;  // the first answer not read yet
};

// Joins the running query for (name, rrtype, interfaceIndex), or starts one
// with flags 0 and class IN. 0 and the use; kNoMemoryErr; the error of
// starting the query (no use is made).
int32_t TallyhoSharedQuery_Join(TallyhoManager *manager, const char *name, uint16_t rrtype,
                                uint32_t interfaceIndex, int wakeFD, TallyhoQueryUse **use);
// Ends the use; the last use ends the query.
void TallyhoSharedQuery_Leave(TallyhoManager *manager, TallyhoQueryUse *use);
// The query's socket, or -1 while it is being started or after it failed.
int TallyhoSharedQuery_Socket(TallyhoManager *manager, const TallyhoQueryUse *use);
// Reads the query's socket when it is readable and hands what came to the
// query's answers. 0, or the error of reading (the query fails with it).
int32_t TallyhoSharedQuery_Process(TallyhoManager *manager, TallyhoQueryUse *use);
// The answers this use has not read yet, in order, as a new list for the
// caller (free it with TallyhoSharedQuery_FreeAnswers); null when there is
// none. *failure is the query's failure (it has no more answers), else 0.
TallyhoQueryAnswer *TallyhoSharedQuery_Read(TallyhoManager *manager, TallyhoQueryUse *use, int32_t *failure);
void TallyhoSharedQuery_FreeAnswers(TallyhoQueryAnswer *answers);
