#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_internal.h"
#include "tests/support/kv_counted.h"
#include "tests/support/kv_owned.h"

namespace {

KVDictionaryRef MakeStandard(int32_t capacity) {
  return KVDictionaryCreateMutable(nullptr, capacity, &kKVTypeDictionaryKeyCallBacks,
                                   &kKVTypeDictionaryValueCallBacks);
}

KVTypeRef Small(uintptr_t n) {
  return reinterpret_cast<KVTypeRef>(n);
}

int32_t Tag(KVTypeRef counted) {
  return static_cast<CountedObject *>(counted)->tag;
}

// Keys in enumeration order, as text: small integers or counted tags.
std::string KeyOrder(KVTypeRef dictionary, bool counted) {
  std::vector<KVTypeRef> keys(static_cast<size_t>(KVDictionaryGetCount(dictionary)));
  EXPECT_EQ(KVDictionaryGetKeysAndValues(dictionary, keys.data(), nullptr), kNoErr);
  std::string order;
  for (KVTypeRef key : keys) {
    if (!order.empty()) order += ' ';
    order += std::to_string(counted ? Tag(key) : static_cast<int32_t>(reinterpret_cast<uintptr_t>(key)));
  }
  return order;
}

TEST(KVDictionary, BucketCountIsTheNextPrime) {
  struct Case {
    int32_t capacity, buckets;
  };
  const Case cases[] = {{-5, 101}, {0, 101}, {1, 1},   {2, 3},     {3, 3},     {4, 5},
                        {9, 11},   {10, 11}, {25, 29}, {100, 101}, {300, 307}, {1000, 1009}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.capacity);
    Owned dictionary(MakeStandard(c.capacity));
    ASSERT_NE(dictionary.object, nullptr);
    EXPECT_EQ(static_cast<KVDictionary *>(dictionary.object)->bucketCount, c.buckets);
  }
}

TEST(KVDictionary, EnumerationFollowsBucketsThenChains) {
  // Without callbacks a key hashes to its pointer value: 11 buckets for capacity 10.
  Owned dictionary(KVDictionaryCreateMutable(nullptr, 10, nullptr, nullptr));
  for (uintptr_t key : {12, 1, 23, 2, 11}) {
    ASSERT_EQ(KVDictionarySetValue(dictionary.object, Small(key), Small(key * 10)), kNoErr);
  }
  EXPECT_EQ(KeyOrder(dictionary.object, false), "11 12 1 23 2");

  // The middle of a chain can be removed.
  EXPECT_EQ(KVDictionaryRemoveValue(dictionary.object, Small(1)), kNoErr);
  EXPECT_EQ(KeyOrder(dictionary.object, false), "11 12 23 2");
  EXPECT_EQ(KVDictionaryGetValue(dictionary.object, Small(23)), Small(230));

  std::vector<std::string> applied;
  KVDictionaryApplyFunction(
      dictionary.object,
      [](KVTypeRef key, KVTypeRef value, void *context) {
        static_cast<std::vector<std::string> *>(context)->push_back(
            std::to_string(reinterpret_cast<uintptr_t>(key)) + "=" +
            std::to_string(reinterpret_cast<uintptr_t>(value)));
      },
      &applied);
  EXPECT_EQ(applied, (std::vector<std::string>{"11=110", "12=120", "23=230", "2=20"}));
}

TEST(KVDictionary, SettingAnExistingKeyKeepsTheFirstKeyObject) {
  Owned dictionary(MakeStandard(0));
  Owned first(KVStringCreateWithCString(nullptr, "ssid", kKVStringEncodingUTF8));
  Owned second(KVStringCreateWithCString(nullptr, "ssid", kKVStringEncodingUTF8));
  Owned value1(CreateCounted(1));
  Owned value2(CreateCounted(2));
  EXPECT_EQ(KVDictionarySetValue(dictionary.object, first.object, value1.object), kNoErr);
  EXPECT_EQ(KVDictionarySetValue(dictionary.object, second.object, value2.object), kNoErr);
  EXPECT_EQ(KVDictionaryGetCount(dictionary.object), 1);
  KVTypeRef key = nullptr;
  KVTypeRef value = nullptr;
  KVDictionaryGetKeysAndValues(dictionary.object, &key, &value);
  EXPECT_EQ(key, first.object);
  EXPECT_EQ(value, value2.object);
  EXPECT_EQ(RetainCountOf(first.object), 2);
  EXPECT_EQ(RetainCountOf(second.object), 1);
  EXPECT_EQ(RetainCountOf(value1.object), 1);
  EXPECT_EQ(RetainCountOf(value2.object), 2);
  EXPECT_EQ(KVDictionaryGetValue(dictionary.object, KVSTR("ssid")), value2.object);
}

TEST(KVDictionary, SettingAKeyToTheValueItHolds) {
  int64_t before = CountedFinalizations();
  Owned dictionary(MakeStandard(0));
  CountedObject *value = CreateCounted(5);
  KVDictionarySetValue(dictionary.object, KVSTR("k"), value);
  KVRelease(value);  // the dictionary holds the only reference
  EXPECT_EQ(KVDictionarySetValue(dictionary.object, KVSTR("k"), value), kNoErr);
  EXPECT_EQ(CountedFinalizations(), before);
  EXPECT_EQ(RetainCountOf(value), 1);
  EXPECT_EQ(Tag(KVDictionaryGetValue(dictionary.object, KVSTR("k"))), 5);
  EXPECT_EQ(KVDictionaryRemoveValue(dictionary.object, KVSTR("k")), kNoErr);
  EXPECT_EQ(CountedFinalizations(), before + 1);
}

TEST(KVDictionary, KeysAndValuesAreOwnedByReferenceCount) {
  int64_t before = CountedFinalizations();
  {
    // Counted keys hash to their tag: 1, 12 and 23 share a bucket of 11.
    Owned dictionary(MakeStandard(10));
    std::vector<CountedObject *> keys;
    for (int32_t tag : {1, 12, 23, 4}) {
      keys.push_back(CreateCounted(tag));
      CountedObject *value = CreateCounted(100 + tag);
      ASSERT_EQ(KVDictionarySetValue(dictionary.object, keys.back(), value), kNoErr);
      KVRelease(value);
    }
    EXPECT_EQ(KeyOrder(dictionary.object, true), "1 12 23 4");
    for (CountedObject *key : keys) EXPECT_EQ(RetainCountOf(key), 2);

    CountedObject *likeTwelve = CreateCounted(12);
    EXPECT_TRUE(KVDictionaryContainsKey(dictionary.object, likeTwelve));
    EXPECT_EQ(KVDictionaryRemoveValue(dictionary.object, likeTwelve), kNoErr);
    EXPECT_EQ(RetainCountOf(keys[1]), 1);
    EXPECT_EQ(CountedFinalizations(), before + 1);  // the value of 12
    EXPECT_FALSE(KVDictionaryContainsKey(dictionary.object, likeTwelve));
    KVRelease(likeTwelve);

    EXPECT_EQ(KVDictionaryRemoveAllValues(dictionary.object), kNoErr);
    EXPECT_EQ(KVDictionaryGetCount(dictionary.object), 0);
    EXPECT_EQ(CountedFinalizations(), before + 5);  // the other values and likeTwelve
    for (CountedObject *key : keys) EXPECT_EQ(RetainCountOf(key), 1);

    // Usable after remove-all; finalizing releases what it holds.
    KVDictionarySetValue(dictionary.object, keys[0], keys[3]);
    EXPECT_EQ(RetainCountOf(keys[3]), 2);
    for (CountedObject *key : keys) KVRelease(key);
  }
  EXPECT_EQ(CountedFinalizations(), before + 9);
}

TEST(KVDictionary, Errors) {
  Owned dictionary(MakeStandard(0));
  KVDictionarySetValue(dictionary.object, KVSTR("a"), KVSTR("1"));
  KVTypeRef value = Small(3);
  struct Case {
    const char *what;
    int32_t err, expected;
  };
  const Case cases[] = {
      {"set null key", KVDictionarySetValue(dictionary.object, nullptr, KVSTR("x")), kParamErr},
      {"internal set null key", KVLDictionarySetValue(dictionary.object, nullptr, KVSTR("x")), kParamErr},
      {"remove null key", KVDictionaryRemoveValue(dictionary.object, nullptr), kParamErr},
      {"remove a missing key", KVDictionaryRemoveValue(dictionary.object, KVSTR("b")), kNoErr},
      {"get from a string", KVLDictionaryGetValue(KVSTR("a"), KVSTR("a"), &value), kBadReferenceErr},
      {"get a missing key", KVLDictionaryGetValue(dictionary.object, KVSTR("b"), &value), kNotFoundErr},
      {"get without out-pointer", KVLDictionaryGetValue(dictionary.object, KVSTR("a"), nullptr), kParamErr},
      {"set on an array", KVDictionarySetValue(KVSTR("a"), KVSTR("a"), KVSTR("b")), kBadReferenceErr},
      {"remove all on a string", KVDictionaryRemoveAllValues(KVSTR("a")), kBadReferenceErr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.err, c.expected);
  }
  EXPECT_EQ(value, Small(3));
  EXPECT_EQ(KVDictionaryGetCount(dictionary.object), 1);
  EXPECT_EQ(KVDictionaryGetValue(dictionary.object, KVSTR("a")), KVSTR("1"));
  EXPECT_EQ(KVDictionaryGetCount(KVSTR("a")), 0);
  int allocator = 0;
  EXPECT_EQ(KVDictionaryCreateMutable(reinterpret_cast<KVAllocatorRef>(&allocator), 0, nullptr, nullptr),
            nullptr);
}

TEST(KVDictionary, EqualityIgnoresCapacity) {
  const char *names[] = {"raNm", "raCh", "waIP", "syNm", "laIP", "dhSt", "syPW", "raWM"};
  Owned small(MakeStandard(1));
  Owned standard(MakeStandard(0));
  Owned large(MakeStandard(300));
  for (KVTypeRef d : {small.object, standard.object, large.object}) {
    for (int32_t i = 0; i < 8; ++i) {
      Owned key(KVStringCreateWithCString(nullptr, names[i], kKVStringEncodingUTF8));
      Owned value(KVNumberCreate(nullptr, kKVNumberIntType, &i));
      ASSERT_EQ(KVDictionarySetValue(d, key.object, value.object), kNoErr);
    }
  }
  EXPECT_TRUE(KVEqual(small.object, standard.object));
  EXPECT_TRUE(KVEqual(large.object, small.object));
  EXPECT_TRUE(KVEqual(standard.object, large.object));
  EXPECT_NE(KeyOrder(small.object, false), KeyOrder(standard.object, false));

  KVDictionarySetValue(large.object, KVSTR("raCh"), KVSTR("1"));
  EXPECT_FALSE(KVEqual(standard.object, large.object));
  KVDictionaryRemoveValue(large.object, KVSTR("raCh"));
  EXPECT_FALSE(KVEqual(standard.object, large.object));
  KVDictionarySetValue(large.object, KVSTR("other"), KVSTR("1"));
  EXPECT_FALSE(KVEqual(standard.object, large.object));

  Owned plain(KVDictionaryCreateMutable(nullptr, 0, nullptr, nullptr));
  Owned emptyStandard(MakeStandard(0));
  EXPECT_FALSE(KVEqual(plain.object, emptyStandard.object));
  Owned emptyLarge(MakeStandard(50));
  EXPECT_TRUE(KVEqual(emptyLarge.object, emptyStandard.object));
}

TEST(KVDictionary, CreateFromLists) {
  int64_t before = CountedFinalizations();
  CountedObject *v1 = CreateCounted(1);
  CountedObject *v2 = CreateCounted(2);
  KVTypeRef keys[] = {KVSTR("a"), KVSTR("b")};
  KVTypeRef values[] = {v1, v2};
  Owned dictionary(KVDictionaryCreate(nullptr, keys, values, 2, &kKVTypeDictionaryKeyCallBacks,
                                      &kKVTypeDictionaryValueCallBacks));
  ASSERT_NE(dictionary.object, nullptr);
  EXPECT_EQ(static_cast<KVDictionary *>(dictionary.object)->bucketCount, 3);
  EXPECT_EQ(KVDictionaryGetValue(dictionary.object, KVSTR("b")), v2);
  EXPECT_EQ(RetainCountOf(v1), 2);

  // A null key fails the whole creation and releases what was set.
  KVTypeRef badKeys[] = {KVSTR("a"), nullptr};
  EXPECT_EQ(KVDictionaryCreate(nullptr, badKeys, values, 2, &kKVTypeDictionaryKeyCallBacks,
                               &kKVTypeDictionaryValueCallBacks),
            nullptr);
  EXPECT_EQ(RetainCountOf(v1), 2);
  EXPECT_EQ(KVDictionaryCreate(nullptr, nullptr, values, 1, nullptr, nullptr), nullptr);
  EXPECT_EQ(KVDictionaryCreate(nullptr, keys, values, -1, nullptr, nullptr), nullptr);
  KVRelease(v1);
  KVRelease(v2);
  EXPECT_EQ(CountedFinalizations(), before);
}

TEST(KVDictionary, CopyKeysAndValues) {
  Owned dictionary(KVDictionaryCreateMutable(nullptr, 7, nullptr, nullptr));
  for (uintptr_t key = 1; key <= 20; ++key)
    KVDictionarySetValue(dictionary.object, Small(key), Small(key + 100));
  KVTypeRef *keys = nullptr;
  KVTypeRef *values = nullptr;
  int32_t count = 0;
  ASSERT_EQ(KVLDictionaryCopyKeysAndValues(dictionary.object, &keys, &values, &count), kNoErr);
  ASSERT_EQ(count, 20);
  std::vector<KVTypeRef> expectedKeys(20);
  KVDictionaryGetKeysAndValues(dictionary.object, expectedKeys.data(), nullptr);
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_EQ(keys[i], expectedKeys[static_cast<size_t>(i)]);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values[i]), reinterpret_cast<uintptr_t>(keys[i]) + 100);
  }
  free(keys);
  free(values);

  ASSERT_EQ(KVLDictionaryCopyKeysAndValues(dictionary.object, nullptr, &values, nullptr), kNoErr);
  free(values);
  KVDictionaryRemoveAllValues(dictionary.object);
  keys = values = reinterpret_cast<KVTypeRef *>(1);
  ASSERT_EQ(KVLDictionaryCopyKeysAndValues(dictionary.object, &keys, &values, &count), kNoErr);
  EXPECT_EQ(keys, nullptr);
  EXPECT_EQ(values, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(KVLDictionaryCopyKeysAndValues(KVSTR("x"), &keys, &values, &count), kBadReferenceErr);
}

TEST(KVDictionary, DeepCopyUsesTheDefaultBucketCount) {
  Owned dictionary(MakeStandard(300));
  for (int32_t i = 0; i < 300; ++i) {
    std::string name = "key" + std::to_string(i);
    Owned key(KVStringCreateWithCString(nullptr, name.c_str(), kKVStringEncodingUTF8));
    Owned value(KVNumberCreate(nullptr, kKVNumberIntType, &i));
    KVDictionarySetValue(dictionary.object, key.object, value.object);
  }
  Owned copy(KVCreateDeepCopy(nullptr, dictionary.object));
  ASSERT_NE(copy.object, nullptr);
  EXPECT_EQ(static_cast<KVDictionary *>(copy.object)->bucketCount, 101);
  EXPECT_EQ(KVDictionaryGetCount(copy.object), 300);
  EXPECT_TRUE(KVEqual(copy.object, dictionary.object));
}

}  // namespace
