// wcpget --address HOST:PORT [--password TEXT] [--constants FILE] [--allow-less-secure] CODE...
//
// Logs in (SRP; with --allow-less-secure also the older key exchange or the
// plain session when the station offers no SRP), gets the named properties
// and prints them as an XML property list dictionary keyed by code. On
// failure it prints what failed and the error's text on standard error and
// exits with status 1 (after printing the values that came, if any); bad
// arguments exit with 2. --help prints the usage. The reply is bounded in
// size, element count and time (wcp_replies.h).
#include <sys/socket.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_callbacks.h"
#include "core/kv/kv_xml.h"
#include "core/net/sock_addr.h"
#include "platform/net/net_resolve.h"
#include "platform/sync/sync_clock.h"
#include "station/common/station_constants.h"
#include "station/wcp/wcp_codes.h"
#include "station/wcp/wcp_login.h"
#include "station/wcp/wcp_message.h"
#include "station/wcp/wcp_replies.h"
#include "station/wcp/wcp_session.h"
#include "station/wcp/wcp_value_codec.h"
#include "tests/tools/tool_error_text.h"

namespace {

constexpr int32_t kReplyTimeoutMs = 30000;
constexpr const char kUsage[] =
    "usage: wcpget --address HOST:PORT [--password TEXT] [--constants FILE] [--allow-less-secure] CODE...\n";

struct Arguments {
  const char *address = nullptr;
  const char *password = nullptr;
  const char *constants = nullptr;
  bool allowLessSecure = false;
  std::vector<uint32_t> codes;
};

enum class ParseResult { kRun, kHelp, kBad };

// Fills arguments; on kBad *problem says what is wrong.
ParseResult Parse(int argc, char **argv, Arguments *arguments, std::string *problem) {
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--help" || option == "-h") return ParseResult::kHelp;
    if (option == "--allow-less-secure") {
      arguments->allowLessSecure = true;
      continue;
    }
    if (option == "--address" || option == "--password" || option == "--constants") {
      if (i + 1 >= argc) {
        *problem = "missing value of " + option;
        return ParseResult::kBad;
      }
      const char *value = argv[++i];
      if (option == "--address") arguments->address = value;
      if (option == "--password") arguments->password = value;
      if (option == "--constants") arguments->constants = value;
      continue;
    }
    uint32_t code = 0;
    if (WCP_StringToCode(argv[i], -1, &code) != 0) {
      *problem = "not a property code: " + option;
      return ParseResult::kBad;
    }
    arguments->codes.push_back(code);
  }
  if (arguments->address == nullptr || arguments->codes.empty()) {
    *problem = "--address and at least one CODE are required";
    return ParseResult::kBad;
  }
  return ParseResult::kRun;
}

// Why a connection to address could not be made, as far as the tool can tell:
// a host name that does not resolve, or an address that did not take it.
std::string ConnectFailure(const char *address) {
  struct sockaddr_storage storage;
  size_t length = 0;
  if (TextToSockAddr(address, reinterpret_cast<struct sockaddr *>(&storage), sizeof(storage), &length) != 0) {
    std::string host = address;
    size_t colon = host.rfind(':');
    if (colon != std::string::npos) host.resize(colon);
    struct addrinfo *found = nullptr;
    if (NetResolve(host.c_str(), nullptr, AF_UNSPEC, kSyncForever, -1, &found) != 0) return "unknown host";
    NetFreeAddresses(found);
  }
  return "connection refused or host unreachable";
}

// Adds one value of the reply to the dictionary under its code.
int32_t AddValue(void *context, uint32_t code, const uint8_t *bytes, size_t size) {
  KVTypeRef object = nullptr;
  int32_t err = WCP_CreateValueFromWire(code, bytes, size, kWCPBigEndian, &object);
  if (err != 0) return err;
  char key[kWCPCodeTextSize];
  KVStringRef keyString = KVStringCreateWithCString(nullptr, WCP_CodeToString(code, key), kKVStringEncodingUTF8);
  err = keyString != nullptr ? KVDictionarySetValue(static_cast<KVTypeRef>(context), keyString, object)
                             : kNoMemoryErr;
  if (keyString != nullptr) KVRelease(keyString);
  KVRelease(object);
  return err;
}

// Connects, logs in and reads the properties. On failure *stage names the
// step that failed and *reason, when not empty, says more than the code.
int32_t Get(const Arguments &arguments, KVTypeRef values, std::string *stage, std::string *reason) {
  WCPSession *session = nullptr;
  int32_t err = WCPSession_Create(kWCPSessionKind, 0, &session);
  if (err != 0) return err;
  std::unique_ptr<WCPSession, int32_t (*)(WCPSession *)> owner(session, WCPSession_Free);
  err = WCPSession_Connect(session, arguments.address);
  if (err != 0) {
    *stage = std::string("cannot connect to ") + arguments.address;
    *reason = ConnectFailure(arguments.address);
    return err;
  }
  *stage = std::string("cannot read from ") + arguments.address;
  const char *password =
      arguments.password != nullptr ? arguments.password : StationConstants_Get()->factoryPassword;
  err = WCPSession_Open(session, arguments.address, password,
                        arguments.allowLessSecure ? uint16_t{0} : uint16_t{kWCPSessionSecureOnly});
  if (err != 0) return err;
  std::vector<uint8_t> body(arguments.codes.size() * kWCPElementHeaderSize);
  for (size_t i = 0; i < arguments.codes.size(); ++i) {
    WCPPropertyElement element = {arguments.codes[i], 0, 0};
    WCP_BuildElementHeader(&element, body.data() + i * kWCPElementHeaderSize);
  }
  err = WCPSession_SendMessage(session, 0, password, kWCPCommandGetProperties, static_cast<int32_t>(body.size()),
                               body.data());
  if (err == 0) {
    err = WCPSession_ReceiveGetReply(session, kReplyTimeoutMs, static_cast<uint32_t>(arguments.codes.size()),
                                     AddValue, values, nullptr);
  }
  return WCPSession_EndCommand(session, 0, err, err != 0 && session->connected);
}

}  // namespace

int main(int argc, char **argv) {
  Arguments arguments;
  std::string problem;
  switch (Parse(argc, argv, &arguments, &problem)) {
    case ParseResult::kHelp:
      fputs(kUsage, stdout);
      return 0;
    case ParseResult::kBad:
      fprintf(stderr, "wcpget: %s\n%s", problem.c_str(), kUsage);
      return 2;
    case ParseResult::kRun:
      break;
  }
  std::string stage, reason;
  int32_t err = 0;
  if (arguments.constants != nullptr) {
    err = StationConstants_Load(arguments.constants);
    if (err != 0) stage = std::string("cannot load constants ") + arguments.constants;
  }
  KVTypeRef values = KVDictionaryCreateStandard();
  if (err == 0) err = values != nullptr ? Get(arguments, values, &stage, &reason) : kNoMemoryErr;
  // The values that came are printed even when a code or the station failed.
  KVDataRef text = nullptr;
  if (values != nullptr && (err == 0 || KVDictionaryGetCount(values) > 0)) {
    int32_t writeErr = KVLXMLWriteData(nullptr, values, &text);
    if (err == 0) err = writeErr;
  }
  if (text != nullptr) fwrite(KVDataGetBytePtr(text), 1, static_cast<size_t>(KVDataGetLength(text)), stdout);
  if (text != nullptr) KVRelease(text);
  if (values != nullptr) KVRelease(values);
  WCP_Cleanup();
  if (err != 0) {
    std::string why = reason.empty() ? ToolErrorText(err) : reason + " (" + std::to_string(err) + ")";
    fprintf(stderr, "wcpget: %s: %s\n", stage.empty() ? "failed" : stage.c_str(), why.c_str());
    return 1;
  }
  return 0;
}
