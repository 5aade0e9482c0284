/*
 * Turns each message that reaches the test window into a SessionMessage record. The constructor
 * wires the window to Receive, which copies the wanted parts out of the payload, releases the
 * payload and only then appends the record. Count, Last and WaitFor look at nothing but these
 * records, so they never touch a freed payload.
 */
#include "tests/support/session_message_sink.h"

#include <algorithm>
#include <cstdlib>

#include "core/kv/kv.h"
#include "core/kv/kv_utilities.h"
#include "platform/msg/msg_window.h"
#include "station/session/session_message_payloads.h"
#include "station/session/session_messages.h"

namespace {

// The copy is taken before toFree is released, because text may point into that buffer. A null
// value or a failed conversion gives an empty string.
std::string Text(KVTypeRef value) {
  const char *text = nullptr;
  char *toFree = nullptr;
  if (value == nullptr || KVStringGetUTF8Text(value, &text, &toFree) != 0) return "";
  std::string copy(text);
  free(toFree);
  return copy;
}

void AppendKeyText(KVTypeRef key, KVTypeRef, void *keys) {
  static_cast<std::vector<std::string> *>(keys)->push_back(Text(key));
}

}  // namespace

SessionMessageSink::SessionMessageSink() {
  SetMessageDropHook(window_.hwnd(), SessionMessage_DropPayload);
  window_.onMessage = [this](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
    Receive(message, wParam, lParam);
    return 0;
  };
}

void SessionMessageSink::Receive(UINT message, WPARAM wParam, LPARAM lParam) {
  SessionMessage received;
  received.message = message;
  received.wParam = static_cast<intptr_t>(wParam);
  received.lParam = lParam;
  switch (message) {
    case WM_WD_CONFIG_READ_FAILED:
      received.retry = *reinterpret_cast<ReadRetryInfo *>(lParam);
      // Zeroed because the pointer dangles once the payload is released below; the other object
      // payloads are treated alike.
      received.lParam = 0;
      break;
    case WM_WD_LOGS_READY:
      received.count = KVArrayGetCount(reinterpret_cast<KVTypeRef>(lParam));
      received.lParam = 0;
      break;
    case WM_WD_WPS_STATUS_READY:
      received.count = KVDictionaryGetCount(reinterpret_cast<KVTypeRef>(lParam));
      received.lParam = 0;
      break;
    case WM_WD_SETTING_REFRESHED:
    case WM_WD_SETTING_REFRESH_FAILED: {
      auto dictionary = reinterpret_cast<KVTypeRef>(wParam);
      KVTypeRef result = KVDictionaryGetValue(dictionary, KVSTR("result"));
      // A dictionary without "result" leaves the field at 0, which looks the same as a reported 0.
      if (result != nullptr) KVNumberGetValue(result, kKVNumberSInt32Type, &received.result);
      received.setting = Text(KVDictionaryGetValue(dictionary, KVSTR("setting")));
      received.wParam = 0;
      break;
    }
    case WM_WD_MONITOR_EVENT: {
      auto event = reinterpret_cast<KVTypeRef>(wParam);
      received.count = KVDictionaryGetCount(event);
      KVDictionaryApplyFunction(event, AppendKeyText, &received.keys);
      // Sorted so that a test can compare with a fixed list whatever order the dictionary was
      // walked in.
      std::sort(received.keys.begin(), received.keys.end());
      received.wParam = 0;
      break;
    }
    default:
      break;
  }
  // Takes the original parameters, since those in the record may be zeroed by now.
  SessionMessage_ReleasePayload(message, wParam, lParam);
  messages_.push_back(received);
}

size_t SessionMessageSink::Count(UINT message) const {
  size_t count = 0;
  for (const SessionMessage &received : messages_) count += received.message == message ? 1 : 0;
  return count;
}

SessionMessage SessionMessageSink::Last(UINT message) const {
  for (auto it = messages_.rbegin(); it != messages_.rend(); ++it) {
    if (it->message == message) return *it;
  }
  return SessionMessage();
}

// Counts from the sink's creation, not from this call: after one such message, waiting for the
// next needs count 2.
bool SessionMessageSink::WaitFor(UINT message, size_t count, int realTimeoutMs) {
  return PumpUntil([&] { return Count(message) >= count; }, realTimeoutMs);
}
