// The Wireless Zero Configuration library: this platform's backend has none,
// the fake's module hands out its entry points, records pass through only in
// the caller's layout size, and the service memory keeps its blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/wlan/wzc.h"
#include "platform/wlan/wzc_backend.h"
#include "platform/wlan/wzc_records.h"
#include "tests/support/fake_wzc.h"

using wdtest::FakeWzc;

namespace {

// Callers reach the wireless service by loading its library, looking up entry points by name and
// calling through the pointers, and these tests walk that path. The first runs with no fake in
// place; the fixture's tests put a FakeWzc behind the same calls and steer it through its fields.
// Answers carry block references, which WzcMemory_Get resolves and the caller has to release, so
// each fixture test ends by counting the blocks left over. The last test exercises that block
// memory on its own.
const char *const kEntryPoints[] = {"WZCEnumInterfaces", "WZCQueryInterface", "WZCSetInterface",
                                    "WZCDeleteIntfObj", "WZCRefreshInterface"};

TEST(WzcSystemBackend, HasNoLibraryAndNoProvisioningService) {
  EXPECT_EQ(LoadLibraryW(kWZCLibraryName), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "WZCQueryInterface"), nullptr);
  EXPECT_EQ(WirelessProvisioning_CreateProfile(u"<x/>", GUID{}), E_NOINTERFACE);
  // The text is checked first: null gives E_INVALIDARG, not the E_NOINTERFACE of a missing
  // service.
  EXPECT_EQ(WirelessProvisioning_CreateProfile(nullptr, GUID{}), E_INVALIDARG);
}

// TearDown runs after the test body's locals are gone but before the members are destroyed, so the
// count is read from a live fake. The fake is declared before scoped, which holds its address: it
// is built first and destroyed last.
class WzcLibraryTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_EQ(fake.liveBlocks, 0); }
  FakeWzc fake;
  wdtest::ScopedWzc scoped{&fake};
};

TEST_F(WzcLibraryTest, ModuleHandsOutItsEntryPointsUntilFreed) {
  EXPECT_EQ(LoadLibraryW(u"other.dll"), nullptr);
  HMODULE module = LoadLibraryW(kWZCLibraryName);
  ASSERT_NE(module, nullptr);
  // Loads are counted: the second free unloads.
  EXPECT_EQ(LoadLibraryW(kWZCLibraryName), module);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(fake.unloads, 0);
  for (const char *name : kEntryPoints) EXPECT_NE(GetProcAddress(module, name), nullptr) << name;
  EXPECT_EQ(GetProcAddress(module, "WZCEapolGetInterfaceParams"), nullptr);
  DWORD ms = 0;
  DWORD ls = 0;
  ASSERT_TRUE(GetModuleFileVersion(module, &ms, &ls));
  EXPECT_EQ(ms, fake.versionMS);
  EXPECT_EQ(ls, fake.versionLS);
  EXPECT_TRUE(FreeLibrary(module));
  EXPECT_EQ(fake.loads, 2);  // other.dll, then this one once
  EXPECT_EQ(fake.unloads, 1);
  // The second free used up the last count, so the handle is now stale, and each call given it
  // reports failure.
  EXPECT_FALSE(FreeLibrary(module));
  EXPECT_EQ(GetProcAddress(module, "WZCQueryInterface"), nullptr);
  EXPECT_FALSE(GetModuleFileVersion(module, &ms, &ls));
}

TEST_F(WzcLibraryTest, MissingEntryPointIsNotHandedOut) {
  fake.missingEntryPoints = {"WZCRefreshInterface"};
  HMODULE module = LoadLibraryW(kWZCLibraryName);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(GetProcAddress(module, "WZCRefreshInterface"), nullptr);
  EXPECT_NE(GetProcAddress(module, "WZCSetInterface"), nullptr);
  FreeLibrary(module);
}

TEST_F(WzcLibraryTest, EnumerationListsTheInterfaceTexts) {
  fake.interfaces = {FakeWzc::Enabled(u"wlan0"), FakeWzc::Enabled(u"wlp2s0")};
  HMODULE module = LoadLibraryW(kWZCLibraryName);
  auto enumerate = reinterpret_cast<PFN_WZCEnumInterfaces>(GetProcAddress(module, "WZCEnumInterfaces"));
  INTFS_KEY_TABLE table{};
  // A server name is refused. The cast is there only because the parameter is a mutable string.
  EXPECT_EQ(enumerate(const_cast<LPWSTR>(u"server"), &table), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(enumerate(nullptr, &table), 0u);
  ASSERT_EQ(table.dwNumIntfs, 2u);
  EXPECT_EQ(std::u16string(table.pIntfs[0].wszGuid), u"wlan0");
  EXPECT_EQ(std::u16string(table.pIntfs[1].wszGuid), u"wlp2s0");
  // The table belongs to the caller after a successful call; without this free, TearDown would
  // count leftover blocks.
  WZCFreeKeyTable(&table);
  EXPECT_EQ(table.pIntfs, nullptr);
  FreeLibrary(module);
}

// A record of the caller's layout with the identifier of wlan0 and a pattern
// after it.
struct CallerRecord {
  // The 0xA5 fill makes stray writes visible. The identifier is stored as a block reference, and
  // its size of 12 bytes includes the terminator: six UTF-16 units of two bytes.
  explicit CallerRecord(DWORD size) : bytes(size, 0xA5) {
    id = WzcMemory_Alloc(u"wlan0", sizeof u"wlan0");
    WzcWriteDword(bytes.data(), wzc_layout::kGuid, id);
  }
  ~CallerRecord() { WzcMemory_Free(id); }
  std::vector<BYTE> bytes;
  WZC_REF id;
};

TEST_F(WzcLibraryTest, AnswerInAnotherLayoutSizeIsRefusedAndReleased) {
  fake.interfaces = {FakeWzc::Enabled(u"wlan0")};
  fake.interfaces[0].preferred = {FakeWzc::Named("Home")};
  HMODULE module = LoadLibraryW(kWZCLibraryName);
  auto query = reinterpret_cast<PFN_WZCQueryInterface>(GetProcAddress(module, "WZCQueryInterface"));
  const struct {
    int serviceKind;
    int callerKind;
  } cases[] = {{1, 3}, {2, 3}, {1, 2}, {3, 1}};
  // Each pair has the service answer in one layout while the caller's buffer is sized for another;
  // 1 for 3 and 3 for 1 cover both directions of a mismatch.
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.serviceKind << " for " << c.callerKind);
    fake.layoutKind = c.serviceKind;
    CallerRecord record(wzc_layout::InterfaceRecordSize(c.callerKind));
    std::vector<BYTE> before = record.bytes;
    // A marker value, so that a refused query which still wrote the flags would show.
    DWORD outFlags = 0xDEAD;
    EXPECT_EQ(query(nullptr, INTF_PREFLIST, record.bytes.data(), static_cast<DWORD>(record.bytes.size()),
                    &outFlags),
              ERROR_INVALID_DATA);
    EXPECT_EQ(record.bytes, before);
    EXPECT_EQ(outFlags, 0xDEADu);
    // The record's own identifier block is still allocated here, so this counts only the fake's
    // blocks: the refused answer's list has already been released.
    EXPECT_EQ(fake.liveBlocks, 0);
  }
  FreeLibrary(module);
}

TEST_F(WzcLibraryTest, AnswerInTheCallersLayoutComesBack) {
  fake.interfaces = {FakeWzc::Enabled(u"wlan0")};
  fake.interfaces[0].preferred = {FakeWzc::Named("Home"), FakeWzc::Named("Office")};
  // Layout kind 2 goes with the 88-byte record below and with the kind passed to RawItemOffset;
  // the three must change together.
  fake.layoutKind = 2;
  fake.longRecords = false;
  HMODULE module = LoadLibraryW(kWZCLibraryName);
  auto query = reinterpret_cast<PFN_WZCQueryInterface>(GetProcAddress(module, "WZCQueryInterface"));
  auto release = reinterpret_cast<PFN_WZCDeleteIntfObj>(GetProcAddress(module, "WZCDeleteIntfObj"));
  CallerRecord record(88);
  DWORD outFlags = 0;
  EXPECT_EQ(query(nullptr, INTF_PREFLIST, nullptr, 88, &outFlags), ERROR_INVALID_PARAMETER);
  ASSERT_EQ(query(nullptr, INTF_PREFLIST, record.bytes.data(), 88, &outFlags), 0u);
  EXPECT_EQ(outFlags, INTF_PREFLIST);
  RAW_DATA list = WzcReadRaw(record.bytes.data(), wzc_layout::RawItemOffset(2, wzc_layout::kPreferredList));
  ASSERT_EQ(list.dwDataLen, wzc_config::kListHeader + 2 * wzc_config::kShortSize);
  const BYTE *block = WzcMemory_Get(list.pData, list.dwDataLen);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(WzcReadDword(block, 0), 2u);
  // The second entry starts one short record after the header, so its name lies at kListHeader +
  // kShortSize + kSSID. Six bytes are compared, the length of "Office".
  EXPECT_EQ(memcmp(block + wzc_config::kListHeader + wzc_config::kShortSize + wzc_config::kSSID, "Office", 6),
            0);
  EXPECT_EQ(fake.liveBlocks, 1);
  release(record.bytes.data(), 88);
  // The local copy in list still holds the old reference, which shows that the block is gone; the
  // record's own reference is reset to 0, so it can't be followed again.
  EXPECT_EQ(WzcMemory_Get(list.pData, 1), nullptr);
  EXPECT_EQ(WzcReadRaw(record.bytes.data(), wzc_layout::RawItemOffset(2, wzc_layout::kPreferredList)).pData,
            0u);
  FreeLibrary(module);
}

// Reference 0 means no block: a zero-size request returns it and freeing it is accepted. Reads are
// bounded by the block's size, so 12 bytes of a 12-byte block resolve and 13 give null. A freed
// reference gives null even for a length of 0.
TEST(WzcMemory, BlocksAreKnownByReferenceUntilFreed) {
  EXPECT_EQ(WzcMemory_Alloc("x", 0), 0u);
  WZC_REF zeroed = WzcMemory_Alloc(nullptr, 12);
  WZC_REF copied = WzcMemory_Alloc("abcd", 4);
  ASSERT_NE(zeroed, 0u);
  ASSERT_NE(copied, 0u);
  EXPECT_NE(zeroed, copied);
  EXPECT_EQ(WzcMemory_Size(zeroed), 12u);
  EXPECT_EQ(WzcMemory_Get(zeroed, 12)[11], 0);
  EXPECT_EQ(WzcMemory_Get(zeroed, 13), nullptr);
  EXPECT_EQ(memcmp(WzcMemory_Get(copied, 4), "abcd", 4), 0);
  WzcMemory_Free(copied);
  EXPECT_EQ(WzcMemory_Get(copied, 0), nullptr);
  EXPECT_EQ(WzcMemory_Size(copied), 0u);
  WzcMemory_Free(zeroed);
  WzcMemory_Free(0);
}

}  // namespace
