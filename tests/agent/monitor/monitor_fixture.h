// The station monitor inside the agent started as the program starts it
// (tests/agent/app/agent_fixture.h, on its scripted dns_sd), with the
// wdconfig and wdupdate schemes registered to a recording opener; and
// station dictionaries as the base-station browser reports them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "agent/monitor/base_station_monitor.h"
#include "agent/monitor/problem_notice.h"
#include "core/base/shell_open.h"
#include "core/kv/kv.h"
#include "core/kv/kv_format_builder.h"
#include "core/stores/prefs.h"
#include "core/stores/registry_helpers.h"
#include "core/stores/suite_preferences.h"
#include "tests/agent/app/agent_fixture.h"
#include "tests/support/recording_opener.h"

struct StationSpec {
  const char *name;
  const char *mac;  // waMA
  int flags;        // syFl
  int wdid = 106;
  const char *version = "7.4.1";  // syVs
  const char *source = nullptr;   // srcv, none when null
  const char *dnsName = "office.local.";
  int interfaceIndex = 0;  // an interfaces entry with this index; none when 0
};

// A new station dictionary (the caller releases it).
inline KVTypeRef NewStation(const StationSpec &spec) {
  KVTypeRef station = nullptr;
  EXPECT_EQ(KVCreateFormatted(nullptr, &station, "{name=%swaMA=%ssyFl=%isyWD=%isyVs=%sdnsName=%s}", spec.name,
                              spec.mac, spec.flags, spec.wdid, spec.version, spec.dnsName),
            0);
  if (spec.source) KVAppendFormatted(nullptr, station, "srcv=%s", spec.source);
  if (spec.interfaceIndex) {
    KVAppendFormatted(nullptr, station, "interfaces=[{index=%iindexV6=%iname=%s}]", spec.interfaceIndex,
                      spec.interfaceIndex, "wd0");
  }
  return station;
}

// Of the candidates, the first in the order of a station dictionary that
// received the MAC texts in this order.
inline std::string FirstInDictionaryOrder(const std::vector<std::string> &macs,
                                          const std::vector<std::string> &candidates) {
  KVOwned dictionary(KVDictionaryCreateStandard());
  for (const std::string &mac : macs) {
    KVOwned key(KVStringCreateWithCString(nullptr, mac.c_str(), kKVStringEncodingUTF8));
    KVDictionarySetValue(dictionary.get(), key.get(), kKVBooleanTrue);
  }
  std::vector<KVTypeRef> keys(macs.size());
  KVDictionaryGetKeysAndValues(dictionary.get(), keys.data(), nullptr);
  for (KVTypeRef key : keys) {
    std::string text = KVStringGetCStringPtr(key, kKVStringEncodingUTF8);
    for (const std::string &candidate : candidates) {
      if (text == candidate) return text;
    }
  }
  return std::string();
}

class MonitorTest : public AgentTest {
 protected:
  void SetUp() override {
    AgentTest::SetUp();
    opener_ = std::make_unique<RecordingOpener>();
    std::string handler = opener_->folder() + "/xdg-open";
    std::u16string program(handler.begin(), handler.end());
    ASSERT_TRUE(RegisterURLProtocol(u"wdconfig", u"URL:Wendock Configuration", program.c_str()));
    ASSERT_TRUE(RegisterURLProtocol(u"wdupdate", u"URL:Wendock Update", program.c_str()));
  }
  void TearDown() override {
    for (KVTypeRef station : stations_) KVRelease(station);
    AgentTest::TearDown();
  }

  static void SetAgentPref(KVStringRef key, KVTypeRef value) {
    ASSERT_EQ(Prefs_SetAppValue(key, value, kAgentPrefsDomain), 0);
  }
  static void SetAgentBoolean(KVStringRef key, bool value) {
    SetAgentPref(key, value ? kKVBooleanTrue : kKVBooleanFalse);
  }
  // monitorFiltered on, with these MACs (each with monitorProblems when
  // given as "MAC=true"/"MAC=false").
  static void SetFilter(const std::vector<std::string> &entries) {
    KVOwned filter(KVDictionaryCreateStandard());
    for (const std::string &entry : entries) {
      size_t equal = entry.find('=');
      std::string mac = entry.substr(0, equal);
      KVOwned key(KVStringCreateWithCString(nullptr, mac.c_str(), kKVStringEncodingUTF8));
      KVOwned value;
      if (equal == std::string::npos) {
        KVCreateFormatted(nullptr, value.out(), "{deviceName=%s}", mac.c_str());
      } else {
        KVCreateFormatted(nullptr, value.out(), "{deviceName=%smonitorProblems=%b}", mac.c_str(),
                          entry.substr(equal + 1) == "true");
      }
      KVDictionarySetValue(filter.get(), key.get(), value.get());
    }
    SetAgentBoolean(kPrefMonitorFiltered, true);
    SetAgentPref(kPrefMonitorFilter, filter.get());
  }

  // The station reported by the browser (kept for the test's life); what
  // it scheduled is set going.
  KVTypeRef Report(const StationSpec &spec, int event = 0) {
    KVTypeRef station = NewStation(spec);
    stations_.push_back(station);
    OnStationEvent(event, static_cast<KVDictionaryRef>(station), nullptr);
    ui::test::Pump();
    return station;
  }

  // The URL of the next start of the opener; empty when none came.
  std::string NextOpened() {
    std::vector<std::string> start = opener_->NextStart();
    return start.size() == 2 ? start[1] : std::string();
  }
  // Nothing was opened since the last look: a marker opened now comes next.
  bool NothingOpened() {
    EXPECT_EQ(ShellOpen("wdconfig://marker"), 0);
    std::string opened = NextOpened();
    EXPECT_EQ(opened, "wdconfig://marker");
    return opened == "wdconfig://marker";
  }

  std::unique_ptr<RecordingOpener> opener_;
  std::vector<KVTypeRef> stations_;
};
