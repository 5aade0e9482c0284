// The enrollee records of a registered DNS-SD manager over a scripted
// dns_sd: none without a registration, those of the station's WAN MAC in
// the order they came, an update in place, a removal, and a new
// registration starting empty.
#include "station/discovery/enrollee_records.h"

#include <dns_sd.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "station/discovery/discovery.h"
#include "tests/support/fake_dnssd.h"

namespace {

constexpr char kType[] = "_testenrollee._tcp";
constexpr uint16_t kTXT = 16;
constexpr char kStation[] = "00:11:24:ab:cd:f0";
constexpr char kOtherStation[] = "00:11:24:ab:cd:99";

// A station's device record whose txt holds waMA.
KVTypeRef StationRecord(const char *wanMAC) {
  KVTypeRef record = KVDictionaryCreateStandard();
  KVOwned txt(KVDictionaryCreateStandard());
  if (wanMAC) {
    KVOwned text(KVStringCreateWithCString(nullptr, wanMAC, kKVStringEncodingUTF8));
    KVDictionarySetValue(txt.get(), KVSTR("waMA"), text.get());
  }
  KVDictionarySetValue(record, KVSTR("txt"), txt.get());
  return record;
}

class EnrolleeRecordsTest : public ::testing::Test {
 protected:
  void TearDown() override {
    Discovery_RegisterEnrolleeManager(nullptr);
    if (manager_) TallyhoManager_Delete(manager_);
    EXPECT_TRUE(PumpMainQueueUntil([&] { return fake_.LiveCount() == 0; }));
  }
  void Register() {
    ASSERT_EQ(TallyhoManager_Create(&manager_), kNoErr);
    ASSERT_EQ(Discovery_RegisterEnrolleeManager(manager_), kNoErr);
    ASSERT_EQ(TallyhoManager_StartBrowse(manager_, kType, nullptr), kNoErr);
    browse_ = fake_.Find(kType, 0);
    ASSERT_GE(browse_, 0);
  }
  // The instance found (or gone) and its TXT record answered.
  void Report(const std::string &instance, bool add, const std::vector<std::string> &pairs = {}) {
    FakeDNSSDReply browse;
    browse.flags = add ? kDNSServiceFlagsAdd : 0;
    browse.name = instance;
    browse.type = std::string(kType) + ".";
    ASSERT_TRUE(fake_.Reply(browse_, browse));
    if (!add) {
      ASSERT_TRUE(PumpMainQueueUntil([&] { return fake_.PendingCount() == 0; }));
      return;
    }
    AnswerTXT(instance, pairs);
  }
  // A new TXT record of a found instance (added, or removed).
  void AnswerTXT(const std::string &instance, const std::vector<std::string> &pairs, bool add = true) {
    const std::string type = std::string(kType) + ".";
    char full[kDNSServiceMaxDomainName];
    ASSERT_EQ(DNSServiceConstructFullName(full, instance.c_str(), type.c_str(), "local."), 0);
    int query = -1;
    ASSERT_TRUE(PumpMainQueueUntil([&] { return (query = fake_.Find(full, kTXT)) >= 0; }));
    FakeDNSSDReply txt;
    txt.flags = add ? kDNSServiceFlagsAdd : 0;
    txt.rrtype = kTXT;
    txt.rdata = FakeDNSSD::TXT(pairs);
    ASSERT_TRUE(fake_.Reply(query, txt));
    ASSERT_TRUE(PumpMainQueueUntil([&] { return fake_.PendingCount() == 0; }));
  }
  // The names of the records of the station, in order; "null" for none.
  static std::string Names(const char *wanMAC) {
    KVOwned record(StationRecord(wanMAC));
    KVOwned list(Discovery_CopyRecordsWithSameWANMAC(record.get()));
    if (!list.get()) return "null";
    std::string names;
    for (int32_t i = 0; i < KVArrayGetCount(list.get()); ++i) {
      char *name = nullptr;
      KVExtractFormatted(KVArrayGetValueAtIndex(list.get(), i), &name, "txt.name:utf8");
      names += (names.empty() ? "" : " ") + std::string(name ? name : "?");
      free(name);
    }
    return names;
  }
  // Waits until the station's names are these.
  static bool NamesBecome(const char *wanMAC, const std::string &names) {
    return PumpMainQueueUntil([&] { return Names(wanMAC) == names; });
  }

  FakeDNSSD fake_;
  TallyhoManagerRef manager_ = nullptr;
  int browse_ = -1;
};

TEST_F(EnrolleeRecordsTest, WithoutARegisteredManagerThereIsNoList) {
  EXPECT_EQ(Names(kStation), "null");
  EXPECT_EQ(Discovery_CopyRecordsWithSameWANMAC(nullptr), nullptr);
}

TEST_F(EnrolleeRecordsTest, TheStationsRecordsAreKeptInTheOrderTheyCame) {
  Register();
  EXPECT_EQ(Names(kStation), "") << "registered, nothing reported yet";
  Report("Phone", true, {"name=Phone", std::string("waMA=") + kStation});
  Report("Camera", true, {"name=Camera", std::string("waMA=") + kOtherStation});
  Report("Printer", true, {"name=Printer", "waMA=00:11:24:AB:CD:F0"});
  Report("Speaker", true, {"name=Speaker"});
  EXPECT_TRUE(NamesBecome(kStation, "Phone Printer"));
  EXPECT_EQ(Names(kOtherStation), "Camera");
  // A station record without a readable waMA has no list.
  EXPECT_EQ(Names(nullptr), "null");
  EXPECT_EQ(Names("00:11"), "null");
}

TEST_F(EnrolleeRecordsTest, UpdatesReplaceRemovalsForgetAndANewRegistrationStartsEmpty) {
  Register();
  Report("Phone", true, {"name=Phone", std::string("waMA=") + kStation});
  Report("Printer", true, {"name=Printer", std::string("waMA=") + kStation});
  ASSERT_TRUE(NamesBecome(kStation, "Phone Printer"));
  // The new TXT record replaces the old one.
  AnswerTXT("Phone", {"name=Kim's Phone", std::string("waMA=") + kStation});
  AnswerTXT("Phone", {"name=Phone", std::string("waMA=") + kStation}, false);
  EXPECT_TRUE(NamesBecome(kStation, "Kim's Phone Printer"));
  Report("Phone", false);
  EXPECT_TRUE(NamesBecome(kStation, "Printer"));
  // Registered again: the records of before are gone.
  ASSERT_EQ(Discovery_RegisterEnrolleeManager(manager_), kNoErr);
  EXPECT_EQ(Names(kStation), "");
  ASSERT_EQ(Discovery_RegisterEnrolleeManager(nullptr), kNoErr);
  EXPECT_EQ(Names(kStation), "null");
}

}  // namespace
