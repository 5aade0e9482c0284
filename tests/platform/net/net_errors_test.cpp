/*
 * Checks, row by row, the tables that turn errno and getaddrinfo failures into Windows Sockets
 * error numbers.
 */
#include "platform/net/net_errors.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <cerrno>

TEST(NetErrors, ErrnoToWindowsSocketsNumbers) {
  // Several errors may share a number: a connect in progress counts as would-block, and EPIPE as a
  // connection reset. Zero and errors without a counterpart, such as ENOENT, fall back to
  // WSASYSCALLFAILURE.
  struct Case {
    int error;
    int32_t number;
  } cases[] = {
      {EAGAIN, 10035},          {EWOULDBLOCK, 10035},
      {EINPROGRESS, 10035},     {EADDRNOTAVAIL, 10049},
      {ENETUNREACH, 10051},     {ECONNABORTED, 10053},
      {ECONNRESET, 10054},      {EPIPE, 10054},
      {ENOBUFS, 10055},         {ENOMEM, 10055},
      {ETIMEDOUT, 10060},       {ECONNREFUSED, 10061},
      {EHOSTUNREACH, 10065},    {EINVAL, 10022},
      {EMFILE, 10024},          {ENFILE, 10024},
      {ENOTCONN, 10057},        {EAFNOSUPPORT, 10047},
      {EACCES, 10013},          {EADDRINUSE, 10048},
      {ENETDOWN, 10050},        {EHOSTDOWN, 10064},
      {EISCONN, 10056},         {EBADF, 10009},
      {0, WSASYSCALLFAILURE},   {ENOENT, WSASYSCALLFAILURE},
      {EIO, WSASYSCALLFAILURE},
  };
  for (const Case &c : cases) EXPECT_EQ(NetErrorFromErrno(c.error), c.number) << "errno " << c.error;
}

TEST(NetErrors, AddrInfoToWindowsSocketsNumbers) {
  // The errno in the second column matters for EAI_SYSTEM, where ENOMEM gives 10055 as in the
  // errno table. EAI_MEMORY gives 8 instead, although it too is about memory.
  struct Case {
    int addrInfoError;
    int error;
    int32_t number;
  } cases[] = {
      {EAI_NONAME, 0, 11001},    {EAI_NODATA, 0, 11001},      {EAI_ADDRFAMILY, 0, 11001},
      {EAI_AGAIN, 0, 11002},     {EAI_FAIL, 0, 11003},        {EAI_MEMORY, 0, 8},
      {EAI_FAMILY, 0, 10047},    {EAI_SOCKTYPE, 0, 10044},    {EAI_SERVICE, 0, 10109},
      {EAI_BADFLAGS, 0, 10022},  {EAI_SYSTEM, ENOMEM, 10055}, {EAI_SYSTEM, EIO, WSASYSCALLFAILURE},
      {0, 0, WSASYSCALLFAILURE},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(NetErrorFromAddrInfo(c.addrInfoError, c.error), c.number) << "getaddrinfo " << c.addrInfoError;
  }
}
