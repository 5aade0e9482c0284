/*
 * Gathers the stations with problems under the monitor lock, then works on that list without it,
 * because the throttle functions take the lock themselves. The due stations are marked as
 * notified, and the first of them is turned into a URL and opened. problemsPending in the monitor
 * state is cleared at the end.
 */
#include "agent/monitor/problem_notice.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "agent/monitor/monitor_state.h"
#include "agent/monitor/notification_throttle.h"
#include "agent/monitor/station_filter.h"
#include "core/base/shell_open.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/text/text_length.h"
#include "core/text/url_text.h"

namespace {

// The text under the key, percent-encoded, appended to *url.
int32_t AppendEncoded(KVTypeRef station, const char *key, std::string *url) {
  char *text = nullptr;
  if (KVExtractFormatted(station, &text, "%ks:utf8", key) != kNoErr) return kNotFoundErr;
  char *encoded = nullptr;
  int32_t err = PercentEncode(text, kSizeCString, &encoded);
  free(text);
  // Text that the encoder rejects is reported like a missing value, which leaves callers one error
  // for a station that cannot be described.
  if (err != kNoErr) return err == kParamErr ? kNotFoundErr : err;
  url->append(encoded);
  free(encoded);
  return kNoErr;
}

// The stations with problems that the filter admits, in dictionary order.
// kTypeErr for a station that is no dictionary.
int32_t CollectProblemStations(MonitorState *monitor, KVTypeRef stations) {
  // Held for the whole walk: the values array only borrows pointers from the station dictionary,
  // which must not change meanwhile.
  MonitorLock hold;
  int32_t count = KVDictionaryGetCount(monitor->stations);
  std::unique_ptr<KVTypeRef[]> values(new (std::nothrow) KVTypeRef[count > 0 ? count : 1]);
  if (!values) return kNoMemoryErr;
  KVDictionaryGetKeysAndValues(monitor->stations, nullptr, values.get());
  for (int32_t i = 0; i < count; i++) {
    KVTypeRef station = values[i];
    if (!KVIsDictionary(station)) return kTypeErr;
    uint32_t flags = 0;
    // A station without flags is passed over like one without problems; only an entry that is no
    // dictionary ends the walk with an error.
    if (KVExtractFormatted(station, &flags, "syFl:int") != kNoErr || !(flags & kStationFlagProblems))
      continue;
    if (!IsStationMonitored(monitor->filter, station)) continue;
    int32_t err = KVArrayAppendValue(stations, station);
    if (err != kNoErr) return err;
  }
  return kNoErr;
}

}  // namespace

int32_t BuildProblemURL(KVTypeRef station, std::string *url) {
  int32_t wdid = 0;
  int32_t flags = 0;
  if (KVExtractFormatted(station, &wdid, "syWD:int") != kNoErr) return kNotFoundErr;
  if (KVExtractFormatted(station, &flags, "syFl:int") != kNoErr) return kNotFoundErr;
  // The longest result, with wdid 4294967295 and flags 0xffffffff, is 37 characters and the NUL,
  // so 64 bytes are enough.
  char numbers[64];
  snprintf(numbers, sizeof numbers, "&wdid=%u&flags=0x%x&fv=", static_cast<uint32_t>(wdid),
           static_cast<uint32_t>(flags));
  std::string text = "wdconfig://assist?address=";
  int32_t err = AppendEncoded(station, "dnsName", &text);
  // Once a value fails, the remaining steps are skipped and its error is the one returned.
  if (err == kNoErr) {
    text += "&macaddr=";
    err = AppendEncoded(station, "waMA", &text);
  }
  if (err == kNoErr) {
    text += "&name=";
    err = AppendEncoded(station, "name", &text);
  }
  if (err == kNoErr) {
    text += numbers;
    err = AppendEncoded(station, "syVs", &text);
  }
  // The text is built in a local string, so *url keeps its old content on failure.
  if (err != kNoErr) return err;
  *url = std::move(text);
  return kNoErr;
}

void NotifyProblems(void *) {
  MonitorState *monitor = Monitor_State();
  if (!monitor) return;
  KVOwned stations(KVArrayCreateStandard());
  if (stations.get() && CollectProblemStations(monitor, stations.get()) == kNoErr) {
    KVTypeRef first = nullptr;
    for (int32_t i = 0; i < KVArrayGetCount(stations.get()); i++) {
      KVTypeRef station = KVArrayGetValueAtIndex(stations.get(), i);
      if (!IsNotificationDue(station)) continue;
      // Borrowed from the stations list, which lives until the URL has been built and opened.
      if (!first) first = station;
      // Marked before the URL is built, so a station whose URL fails also stays quiet for the
      // interval.
      MarkStationNotified(station);
    }
    std::string url;
    // A URL that cannot be opened is not reported.
    if (first && BuildProblemURL(first, &url) == kNoErr) ShellOpen(url.c_str());
  }
  // Reached even when collecting failed; a mark left set would claim that a notice is still to
  // come.
  monitor->problemsPending = false;
}
