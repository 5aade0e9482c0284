// What the files of WZCClient share: guarded library calls and the exchange
// of the client's interface record.
#pragma once

#include "assistant/wireless/wzc_client.h"

// Runs a call into the library; an exception inside it becomes
// ERROR_BAD_ENVIRONMENT.
template <typename Call>
DWORD WZCGuarded(Call call) {
  try {
    return call();
  } catch (...) {
    return ERROR_BAD_ENVIRONMENT;
  }
}

// One exchange of the client's record: cleared with the interface's
// identifier and sent with inFlags. What the service put into the record is
// released when the next exchange starts and when the Query ends.
class WZCClient::Query {
 public:
  explicit Query(WZCClient &client) : client_(client) {}
  ~Query() { Release(); }
  Query(const Query &) = delete;
  Query &operator=(const Query &) = delete;

  // ERROR_RETRY when the call succeeded but answered none of inFlags.
  DWORD Run(PFN_WZCQueryInterface entry, DWORD inFlags, WZC_REF interfaceId);
  // Run, asked again while the answer is ERROR_RETRY, kWZCMaxRetries times in all.
  DWORD RunWithRetries(PFN_WZCQueryInterface entry, DWORD inFlags, WZC_REF interfaceId);

 private:
  void Release();

  WZCClient &client_;
  bool answered_ = false;
};

// The index of the record named ssid among count records, or -1.
int WZCFindRecord(const BYTE *records, DWORD count, DWORD stride, const CString &ssid);
