// wcpget --address HOST:PORT [--password TEXT] [--constants FILE] [--allow-less-secure] CODE...
//
// Logs in (SRP; with --allow-less-secure also the older key exchange or the
// plain session when the station offers no SRP), gets the named properties
// and prints them as an XML property list dictionary keyed by code. On
// failure it prints the error code on standard error and exits with status 1;
// bad arguments exit with 2.
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_callbacks.h"
#include "core/kv/kv_xml.h"
#include "station/common/station_constants.h"
#include "station/wcp/wcp_codes.h"
#include "station/wcp/wcp_login.h"
#include "station/wcp/wcp_message.h"
#include "station/wcp/wcp_session.h"
#include "station/wcp/wcp_value_codec.h"

namespace {

constexpr int32_t kReplyTimeoutMs = 30000;

struct Arguments {
  const char *address = nullptr;
  const char *password = nullptr;
  const char *constants = nullptr;
  bool allowLessSecure = false;
  std::vector<uint32_t> codes;
};

bool Parse(int argc, char **argv, Arguments *arguments) {
  for (int i = 1; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--allow-less-secure") {
      arguments->allowLessSecure = true;
      continue;
    }
    if ((option == "--address" || option == "--password" || option == "--constants") && i + 1 < argc) {
      const char *value = argv[++i];
      if (option == "--address") arguments->address = value;
      if (option == "--password") arguments->password = value;
      if (option == "--constants") arguments->constants = value;
      continue;
    }
    uint32_t code = 0;
    if (WCP_StringToCode(argv[i], -1, &code) != 0) return false;
    arguments->codes.push_back(code);
  }
  return arguments->address != nullptr && !arguments->codes.empty();
}

// Reads the value elements of a get reply into the dictionary, up to the
// terminator. The first error a code or the terminator carries is the result.
int32_t ReadValues(WCPSession *session, KVTypeRef values, bool *stationStatus) {
  int32_t firstError = 0;
  for (;;) {
    WCPPropertyElement element;
    int32_t err = WCPSession_ReceiveElementHeader(session, kReplyTimeoutMs, &element);
    if (err != 0) return err;
    if (element.code != 0 && (element.flags & kWCPElementError) == 0) {
      std::vector<uint8_t> value(element.size);
      err = WCPSession_Receive(session, kReplyTimeoutMs, value.size(), value.data());
      if (err != 0) return err;
      if ((element.flags & kWCPElementScrambled) != 0) WCP_Descramble(value.data(), value.size());
      KVTypeRef object = nullptr;
      err = WCP_CreateValueFromWire(element.code, value.data(), value.size(), kWCPBigEndian, &object);
      if (err != 0) return err;
      char key[kWCPCodeTextSize];
      KVStringRef keyString =
          KVStringCreateWithCString(nullptr, WCP_CodeToString(element.code, key), kKVStringEncodingUTF8);
      err = keyString != nullptr ? KVDictionarySetValue(values, keyString, object) : kNoMemoryErr;
      if (keyString != nullptr) KVRelease(keyString);
      KVRelease(object);
      if (err != 0) return err;
      continue;
    }
    if (element.size != 4) return kSizeErr;
    uint8_t bytes[4];
    err = WCPSession_Receive(session, kReplyTimeoutMs, sizeof(bytes), bytes);
    if (err != 0) return err;
    int32_t status = static_cast<int32_t>(WCP_ReadBig32(bytes));
    if (firstError == 0 && status != 0) {
      firstError = status;
      *stationStatus = true;
    }
    if (element.code == 0) return firstError;
  }
}

int32_t Get(const Arguments &arguments, KVTypeRef values) {
  WCPSession *session = nullptr;
  int32_t err = WCPSession_Create(kWCPSessionKind, 0, &session);
  if (err != 0) return err;
  std::unique_ptr<WCPSession, int32_t (*)(WCPSession *)> owner(session, WCPSession_Free);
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
  bool stationStatus = false;
  if (err == 0) {
    err = WCPSession_ReceiveHeader(session, kReplyTimeoutMs, nullptr);
    stationStatus = err != 0 && session->connected;
  }
  if (err == 0) err = ReadValues(session, values, &stationStatus);
  return WCPSession_EndCommand(session, 0, err, stationStatus);
}

}  // namespace

int main(int argc, char **argv) {
  Arguments arguments;
  if (!Parse(argc, argv, &arguments)) {
    fprintf(stderr,
            "usage: wcpget --address HOST:PORT [--password TEXT] [--constants FILE] [--allow-less-secure] "
            "CODE...\n");
    return 2;
  }
  int32_t err = arguments.constants != nullptr ? StationConstants_Load(arguments.constants) : 0;
  KVTypeRef values = KVDictionaryCreateStandard();
  if (err == 0) err = values != nullptr ? Get(arguments, values) : kNoMemoryErr;
  KVDataRef text = nullptr;
  if (err == 0) err = KVLXMLWriteData(nullptr, values, &text);
  if (err == 0) fwrite(KVDataGetBytePtr(text), 1, static_cast<size_t>(KVDataGetLength(text)), stdout);
  if (text != nullptr) KVRelease(text);
  if (values != nullptr) KVRelease(values);
  WCP_Cleanup();
  if (err != 0) {
    fprintf(stderr, "%d\n", err);
    return 1;
  }
  return 0;
}
