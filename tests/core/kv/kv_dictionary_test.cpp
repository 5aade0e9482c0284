/*
 * Checks the chained hash dictionary behind the KVDictionary calls: bucket counts, enumeration
 * order, reference counting, equality, lookups by key and by text, and changes made while pairs
 * are being walked or released. Enumeration goes bucket by bucket and, within a bucket, in the
 * order the keys joined, and many tests derive their expected results from that rule. The
 * randomized tests apply the same steps to the dictionary and to a plain model, or to two
 * dictionaries with different histories, and compare them as they go. Their generators have fixed
 * seeds, so a failing step can be reproduced. Keys are strings, counted objects that report their
 * finalization, or bare integers cast to pointers for dictionaries without callbacks.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/base/byte_utils.h"
#include "core/kv/kv.h"
#include "core/kv/kv_binary.h"
#include "core/kv/kv_internal.h"
#include "core/kv/kv_owned.h"
#include "core/kv/kv_utilities.h"
#include "tests/support/kv_counted.h"

namespace {

// The standard callbacks retain and release keys and values and compare them by content. The
// capacity only picks the bucket count, with 0 giving the default of 101. The caller owns the
// result.
KVDictionaryRef MakeStandard(int32_t capacity) {
  return KVDictionaryCreateMutable(nullptr, capacity, &kKVTypeDictionaryKeyCallBacks,
                                   &kKVTypeDictionaryValueCallBacks);
}

// Such a value points to no object, so it may serve as a key or value only where the dictionary
// has no callbacks that would use it as one. Elsewhere it marks an out-pointer that must stay
// untouched.
KVTypeRef Small(uintptr_t n) {
  return reinterpret_cast<KVTypeRef>(n);
}

// The cast is unchecked, so only objects from CreateCounted may be passed.
int32_t Tag(KVTypeRef counted) {
  return static_cast<CountedObject *>(counted)->tag;
}

// Keys in enumeration order, as text: small integers or counted tags.
std::string KeyOrder(KVTypeRef dictionary, bool counted) {
  // The array is sized from the count first, because the call takes no size of its own. Passing
  // null for the values skips them.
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
  // The count is the smallest prime not below the capacity, such as 9 to 11, 25 to 29 and 300 to
  // 307. A capacity of 1 stays at one bucket, and zero or a negative capacity gives the default.
  const Case cases[] = {{-5, 101}, {0, 101}, {1, 1},   {2, 3},     {3, 3},     {4, 5},
                        {9, 11},   {10, 11}, {25, 29}, {100, 101}, {300, 307}, {1000, 1009}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.capacity);
    KVOwned dictionary(MakeStandard(c.capacity));
    ASSERT_NE(dictionary.get(), nullptr);
    EXPECT_EQ(static_cast<KVDictionary *>(dictionary.get())->bucketCount, c.buckets);
  }
}

TEST(KVDictionary, EnumerationFollowsBucketsThenChains) {
  // Without callbacks a key hashes to its pointer value: 11 buckets for capacity 10.
  KVOwned dictionary(KVDictionaryCreateMutable(nullptr, 10, nullptr, nullptr));
  // 12, 1 and 23 all leave 1 modulo 11, so they chain in bucket 1 in this order. 11 goes to bucket
  // 0 and 2 to bucket 2, which puts 11 first although it was set last.
  for (uintptr_t key : {12, 1, 23, 2, 11}) {
    ASSERT_EQ(KVDictionarySetValue(dictionary.get(), Small(key), Small(key * 10)), kNoErr);
  }
  EXPECT_EQ(KeyOrder(dictionary.get(), false), "11 12 1 23 2");

  // The middle of a chain can be removed.
  EXPECT_EQ(KVDictionaryRemoveValue(dictionary.get(), Small(1)), kNoErr);
  EXPECT_EQ(KeyOrder(dictionary.get(), false), "11 12 23 2");
  EXPECT_EQ(KVDictionaryGetValue(dictionary.get(), Small(23)), Small(230));

  std::vector<std::string> applied;
  // Applying a function walks the pairs in the same order as listing the keys, and hands the
  // context pointer through unchanged.
  KVDictionaryApplyFunction(
      dictionary.get(),
      [](KVTypeRef key, KVTypeRef value, void *context) {
        static_cast<std::vector<std::string> *>(context)->push_back(
            std::to_string(reinterpret_cast<uintptr_t>(key)) + "=" +
            std::to_string(reinterpret_cast<uintptr_t>(value)));
      },
      &applied);
  EXPECT_EQ(applied, (std::vector<std::string>{"11=110", "12=120", "23=230", "2=20"}));
}

TEST(KVDictionary, SettingAnExistingKeyKeepsTheFirstKeyObject) {
  KVOwned dictionary(MakeStandard(0));
  KVOwned first(KVStringCreateWithCString(nullptr, "ssid", kKVStringEncodingUTF8));
  KVOwned second(KVStringCreateWithCString(nullptr, "ssid", kKVStringEncodingUTF8));
  KVOwned value1(CreateCounted(1));
  KVOwned value2(CreateCounted(2));
  EXPECT_EQ(KVDictionarySetValue(dictionary.get(), first.get(), value1.get()), kNoErr);
  EXPECT_EQ(KVDictionarySetValue(dictionary.get(), second.get(), value2.get()), kNoErr);
  EXPECT_EQ(KVDictionaryGetCount(dictionary.get()), 1);
  KVTypeRef key = nullptr;
  KVTypeRef value = nullptr;
  // One slot for each array is enough because the count was just checked to be 1.
  KVDictionaryGetKeysAndValues(dictionary.get(), &key, &value);
  EXPECT_EQ(key, first.get());
  EXPECT_EQ(value, value2.get());
  // The count of 2 is the test's reference plus the dictionary's. The second key was only compared
  // and not kept, and the replaced value1 went back to the test's single reference.
  EXPECT_EQ(RetainCountOf(first.get()), 2);
  EXPECT_EQ(RetainCountOf(second.get()), 1);
  EXPECT_EQ(RetainCountOf(value1.get()), 1);
  EXPECT_EQ(RetainCountOf(value2.get()), 2);
  EXPECT_EQ(KVDictionaryGetValue(dictionary.get(), KVSTR("ssid")), value2.get());
}

TEST(KVDictionary, SettingAKeyToTheValueItHolds) {
  int64_t before = CountedFinalizations();
  KVOwned dictionary(MakeStandard(0));
  CountedObject *value = CreateCounted(5);
  KVDictionarySetValue(dictionary.get(), KVSTR("k"), value);
  KVRelease(value);  // the dictionary holds the only reference
  // The new value must be retained before the old one is released. They are the same object with
  // one reference, so the other order would finalize it and leave the dictionary with a dangling
  // pointer.
  EXPECT_EQ(KVDictionarySetValue(dictionary.get(), KVSTR("k"), value), kNoErr);
  EXPECT_EQ(CountedFinalizations(), before);
  EXPECT_EQ(RetainCountOf(value), 1);
  EXPECT_EQ(Tag(KVDictionaryGetValue(dictionary.get(), KVSTR("k"))), 5);
  EXPECT_EQ(KVDictionaryRemoveValue(dictionary.get(), KVSTR("k")), kNoErr);
  EXPECT_EQ(CountedFinalizations(), before + 1);
}

TEST(KVDictionary, KeysAndValuesAreOwnedByReferenceCount) {
  // The finalization counter runs on across tests, so only differences from this starting value
  // mean anything.
  int64_t before = CountedFinalizations();
  {
    // Counted keys hash to their tag: 1, 12 and 23 share a bucket of 11.
    KVOwned dictionary(MakeStandard(10));
    std::vector<CountedObject *> keys;
    for (int32_t tag : {1, 12, 23, 4}) {
      keys.push_back(CreateCounted(tag));
      CountedObject *value = CreateCounted(100 + tag);
      ASSERT_EQ(KVDictionarySetValue(dictionary.get(), keys.back(), value), kNoErr);
      // After this the dictionary holds the only reference to the value, so its finalization marks
      // the moment the dictionary lets go. The keys keep the test's reference and can still be
      // inspected.
      KVRelease(value);
    }
    EXPECT_EQ(KeyOrder(dictionary.get(), true), "1 12 23 4");
    for (CountedObject *key : keys) EXPECT_EQ(RetainCountOf(key), 2);

    // An equal tag in a different object: lookup and removal must go by the key callbacks and not
    // by address. Key 12 also sits between 1 and 23 in its chain, so the removal has to join the
    // two ends.
    CountedObject *likeTwelve = CreateCounted(12);
    EXPECT_TRUE(KVDictionaryContainsKey(dictionary.get(), likeTwelve));
    EXPECT_EQ(KVDictionaryRemoveValue(dictionary.get(), likeTwelve), kNoErr);
    EXPECT_EQ(RetainCountOf(keys[1]), 1);
    EXPECT_EQ(CountedFinalizations(), before + 1);  // the value of 12
    EXPECT_FALSE(KVDictionaryContainsKey(dictionary.get(), likeTwelve));
    KVRelease(likeTwelve);

    EXPECT_EQ(KVDictionaryRemoveAllValues(dictionary.get()), kNoErr);
    EXPECT_EQ(KVDictionaryGetCount(dictionary.get()), 0);
    EXPECT_EQ(CountedFinalizations(), before + 5);  // the other values and likeTwelve
    for (CountedObject *key : keys) EXPECT_EQ(RetainCountOf(key), 1);

    // Usable after remove-all; finalizing releases what it holds.
    KVDictionarySetValue(dictionary.get(), keys[0], keys[3]);
    EXPECT_EQ(RetainCountOf(keys[3]), 2);
    // keys[1] and keys[2] are finalized here. keys[0] and keys[3] live on in the dictionary until
    // the scope ends.
    for (CountedObject *key : keys) KVRelease(key);
  }
  // Nine objects in all: four keys, four values and likeTwelve.
  EXPECT_EQ(CountedFinalizations(), before + 9);
}

TEST(KVDictionary, StandardDictionaryOwnsKeysAndValues) {
  CountedObject *key = CreateCounted(1);
  CountedObject *value = CreateCounted(2);
  // Held as a plain reference and not in KVOwned, so that the release happens in the middle of the
  // test and the counts can be read afterwards.
  KVDictionaryRef dictionary = KVDictionaryCreateStandard();
  ASSERT_EQ(KVDictionarySetValue(dictionary, key, value), kNoErr);
  EXPECT_EQ(RetainCountOf(key), 2);
  EXPECT_EQ(RetainCountOf(value), 2);
  CountedObject *likeKey = CreateCounted(1);
  // The key object used for the lookup is another one with the same tag.
  EXPECT_EQ(KVDictionaryGetValue(dictionary, likeKey), value);
  KVRelease(dictionary);
  EXPECT_EQ(RetainCountOf(key), 1);
  EXPECT_EQ(RetainCountOf(value), 1);
  for (CountedObject *object : {key, value, likeKey}) KVRelease(object);
}

TEST(KVDictionary, Errors) {
  KVOwned dictionary(MakeStandard(0));
  KVDictionarySetValue(dictionary.get(), KVSTR("a"), KVSTR("1"));
  // A marker for the failing gets, which must not write to their out-pointer.
  KVTypeRef value = Small(3);
  struct Case {
    const char *what;
    int32_t err, expected;
  };
  // The calls run while this array is filled, in the order of its rows. The loop only compares the
  // results, and the checks after it see the state left by the whole series.
  const Case cases[] = {
      {"set null key", KVDictionarySetValue(dictionary.get(), nullptr, KVSTR("x")), kParamErr},
      {"internal set null key", KVLDictionarySetValue(dictionary.get(), nullptr, KVSTR("x")), kParamErr},
      {"remove null key", KVDictionaryRemoveValue(dictionary.get(), nullptr), kParamErr},
      {"remove a missing key", KVDictionaryRemoveValue(dictionary.get(), KVSTR("b")), kNoErr},
      {"get from a string", KVLDictionaryGetValue(KVSTR("a"), KVSTR("a"), &value), kBadReferenceErr},
      {"get a missing key", KVLDictionaryGetValue(dictionary.get(), KVSTR("b"), &value), kNotFoundErr},
      {"get without out-pointer", KVLDictionaryGetValue(dictionary.get(), KVSTR("a"), nullptr), kParamErr},
      {"set on an array", KVDictionarySetValue(KVSTR("a"), KVSTR("a"), KVSTR("b")), kBadReferenceErr},
      {"remove all on a string", KVDictionaryRemoveAllValues(KVSTR("a")), kBadReferenceErr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.err, c.expected);
  }
  EXPECT_EQ(value, Small(3));
  EXPECT_EQ(KVDictionaryGetCount(dictionary.get()), 1);
  // This compares pointers, so it relies on equal KVSTR literals giving the same object.
  EXPECT_EQ(KVDictionaryGetValue(dictionary.get(), KVSTR("a")), KVSTR("1"));
  // A count cannot carry an error, so a wrong type reads as empty.
  EXPECT_EQ(KVDictionaryGetCount(KVSTR("a")), 0);
  int allocator = 0;
  EXPECT_EQ(KVDictionaryCreateMutable(reinterpret_cast<KVAllocatorRef>(&allocator), 0, nullptr, nullptr),
            nullptr);
}

TEST(KVDictionary, EqualityIgnoresCapacity) {
  const char *names[] = {"raNm", "raCh", "waIP", "syNm", "laIP", "dhSt", "syPW", "raWM"};
  KVOwned small(MakeStandard(1));
  KVOwned standard(MakeStandard(0));
  KVOwned large(MakeStandard(300));
  // These have 1, 101 and 307 buckets, so the same eight pairs are chained quite differently. Keys
  // and values are new objects for each dictionary, which makes equality depend on content.
  for (KVTypeRef d : {small.get(), standard.get(), large.get()}) {
    for (int32_t i = 0; i < 8; ++i) {
      KVOwned key(KVStringCreateWithCString(nullptr, names[i], kKVStringEncodingUTF8));
      KVOwned value(KVNumberCreate(nullptr, kKVNumberIntType, &i));
      ASSERT_EQ(KVDictionarySetValue(d, key.get(), value.get()), kNoErr);
    }
  }
  EXPECT_TRUE(KVEqual(small.get(), standard.get()));
  EXPECT_TRUE(KVEqual(large.get(), small.get()));
  EXPECT_TRUE(KVEqual(standard.get(), large.get()));
  EXPECT_NE(KeyOrder(small.get(), false), KeyOrder(standard.get(), false));

  // The number 1 becomes the string "1": same key and same count, but an unequal value.
  KVDictionarySetValue(large.get(), KVSTR("raCh"), KVSTR("1"));
  EXPECT_FALSE(KVEqual(standard.get(), large.get()));
  // Now the counts differ, 7 against 8.
  KVDictionaryRemoveValue(large.get(), KVSTR("raCh"));
  EXPECT_FALSE(KVEqual(standard.get(), large.get()));
  // The count is 8 again, but "other" has no partner in the standard dictionary, so comparing
  // counts alone would not do.
  KVDictionarySetValue(large.get(), KVSTR("other"), KVSTR("1"));
  EXPECT_FALSE(KVEqual(standard.get(), large.get()));

  KVOwned plain(KVDictionaryCreateMutable(nullptr, 0, nullptr, nullptr));
  KVOwned emptyStandard(MakeStandard(0));
  // Both are empty, yet a dictionary without callbacks is not equal to one with the standard ones,
  // while the bucket count makes no difference, as the next check shows.
  EXPECT_FALSE(KVEqual(plain.get(), emptyStandard.get()));
  KVOwned emptyLarge(MakeStandard(50));
  EXPECT_TRUE(KVEqual(emptyLarge.get(), emptyStandard.get()));
}

TEST(KVDictionary, CreateFromLists) {
  int64_t before = CountedFinalizations();
  CountedObject *v1 = CreateCounted(1);
  CountedObject *v2 = CreateCounted(2);
  KVTypeRef keys[] = {KVSTR("a"), KVSTR("b")};
  KVTypeRef values[] = {v1, v2};
  KVOwned dictionary(KVDictionaryCreate(nullptr, keys, values, 2, &kKVTypeDictionaryKeyCallBacks,
                                        &kKVTypeDictionaryValueCallBacks));
  ASSERT_NE(dictionary.get(), nullptr);
  // The number of pairs serves as the capacity, and 2 is raised to the prime 3.
  EXPECT_EQ(static_cast<KVDictionary *>(dictionary.get())->bucketCount, 3);
  EXPECT_EQ(KVDictionaryGetValue(dictionary.get(), KVSTR("b")), v2);
  EXPECT_EQ(RetainCountOf(v1), 2);

  // A null key fails the whole creation and releases what was set.
  KVTypeRef badKeys[] = {KVSTR("a"), nullptr};
  EXPECT_EQ(KVDictionaryCreate(nullptr, badKeys, values, 2, &kKVTypeDictionaryKeyCallBacks,
                               &kKVTypeDictionaryValueCallBacks),
            nullptr);
  // The first pair was set before the null key was met, so v1 was retained and had to be released
  // again when creation gave up. The count is back to the test's reference and that of the good
  // dictionary.
  EXPECT_EQ(RetainCountOf(v1), 2);
  EXPECT_EQ(KVDictionaryCreate(nullptr, nullptr, values, 1, nullptr, nullptr), nullptr);
  EXPECT_EQ(KVDictionaryCreate(nullptr, keys, values, -1, nullptr, nullptr), nullptr);
  KVRelease(v1);
  KVRelease(v2);
  // Nothing is finalized yet, because the dictionary created first still holds both values.
  EXPECT_EQ(CountedFinalizations(), before);
}

TEST(KVDictionary, CopyKeysAndValues) {
  // Seven buckets for twenty keys force chains, so the copied lists have to follow the chains too.
  KVOwned dictionary(KVDictionaryCreateMutable(nullptr, 7, nullptr, nullptr));
  for (uintptr_t key = 1; key <= 20; ++key)
    KVDictionarySetValue(dictionary.get(), Small(key), Small(key + 100));
  KVTypeRef *keys = nullptr;
  KVTypeRef *values = nullptr;
  int32_t count = 0;
  ASSERT_EQ(KVLDictionaryCopyKeysAndValues(dictionary.get(), &keys, &values, &count), kNoErr);
  ASSERT_EQ(count, 20);
  std::vector<KVTypeRef> expectedKeys(20);
  KVDictionaryGetKeysAndValues(dictionary.get(), expectedKeys.data(), nullptr);
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_EQ(keys[i], expectedKeys[static_cast<size_t>(i)]);
    // Position i of both arrays must belong to the same pair; each value was set to its key plus
    // 100.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(values[i]), reinterpret_cast<uintptr_t>(keys[i]) + 100);
  }
  // The arrays come from malloc and belong to the caller. The keys and values in them are not the
  // caller's to release.
  free(keys);
  free(values);

  // Out-pointers that are not wanted may be null.
  ASSERT_EQ(KVLDictionaryCopyKeysAndValues(dictionary.get(), nullptr, &values, nullptr), kNoErr);
  free(values);
  KVDictionaryRemoveAllValues(dictionary.get());
  // Non-null markers show that an empty dictionary writes null to both out-pointers and does not
  // leave them alone. There is nothing to free in that case.
  keys = values = reinterpret_cast<KVTypeRef *>(1);
  ASSERT_EQ(KVLDictionaryCopyKeysAndValues(dictionary.get(), &keys, &values, &count), kNoErr);
  EXPECT_EQ(keys, nullptr);
  EXPECT_EQ(values, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(KVLDictionaryCopyKeysAndValues(KVSTR("x"), &keys, &values, &count), kBadReferenceErr);
}

// Random changes against a std::map, in dictionaries of one, a few and many
// buckets, sized below, at and above what they come to hold.
TEST(KVDictionary, MatchesAMapThroughRandomChanges) {
  constexpr int kTexts = 40;
  std::vector<std::string> texts;
  for (int i = 0; i < kTexts; ++i) texts.push_back("k" + std::to_string(i * 7));
  // The bucket counts are 101, 1, 3, 11 and 41 for up to 40 keys. With one bucket the pairs form a
  // single chain.
  for (int32_t capacity : {0, 1, 3, 10, 40}) {
    SCOPED_TRACE(capacity);
    std::mt19937 random(static_cast<uint32_t>(capacity) + 1);
    KVOwned dictionary(MakeStandard(capacity));
    std::map<std::string, int32_t> model;
    for (int step = 0; step < 3000; ++step) {
      const std::string &text = texts[random() % kTexts];
      // A new key object each time: lookups go by equality, not identity.
      KVOwned key(KVStringCreateWithCString(nullptr, text.c_str(), kKVStringEncodingUTF8));
      // About 55 percent of the steps set, 43 percent remove and 2 percent clear. Sets and
      // removals often hit keys that are already present or already gone, and both must succeed.
      uint32_t action = random() % 100;
      if (action < 55) {
        // The step number makes each stored value distinct, so an old value left behind by a
        // replacement would be noticed.
        int32_t number = step;
        KVOwned value(KVNumberCreate(nullptr, kKVNumberIntType, &number));
        ASSERT_EQ(KVDictionarySetValue(dictionary.get(), key.get(), value.get()), kNoErr);
        model[text] = number;
      } else if (action < 98) {
        ASSERT_EQ(KVDictionaryRemoveValue(dictionary.get(), key.get()), kNoErr);
        model.erase(text);
      } else {
        ASSERT_EQ(KVDictionaryRemoveAllValues(dictionary.get()), kNoErr);
        model.clear();
      }
      ASSERT_EQ(KVDictionaryGetCount(dictionary.get()), static_cast<int32_t>(model.size()));
    }
    for (const std::string &text : texts) {
      KVOwned key(KVStringCreateWithCString(nullptr, text.c_str(), kKVStringEncodingUTF8));
      KVTypeRef value = KVDictionaryGetValue(dictionary.get(), key.get());
      auto found = model.find(text);
      // Texts the model lacks are looked up as well, so a pair that survived its removal is found.
      ASSERT_EQ(value != nullptr, found != model.end()) << text;
      if (value == nullptr) continue;
      int32_t number = 0;
      KVNumberGetValue(value, kKVNumberIntType, &number);
      EXPECT_EQ(number, found->second) << text;
      // The test's own references ended with each step, and a lookup adds none, so the
      // dictionary's is the only one left.
      EXPECT_EQ(RetainCountOf(value), 1) << text;
    }
  }
}

TEST(KVDictionary, DeepCopyUsesTheDefaultBucketCount) {
  KVOwned dictionary(MakeStandard(300));
  for (int32_t i = 0; i < 300; ++i) {
    std::string name = "key" + std::to_string(i);
    KVOwned key(KVStringCreateWithCString(nullptr, name.c_str(), kKVStringEncodingUTF8));
    KVOwned value(KVNumberCreate(nullptr, kKVNumberIntType, &i));
    KVDictionarySetValue(dictionary.get(), key.get(), value.get());
  }
  KVOwned copy(KVCreateDeepCopy(nullptr, dictionary.get()));
  ASSERT_NE(copy.get(), nullptr);
  // The source has 307 buckets. The copy does not take over that capacity and puts the 300 pairs
  // on the default 101.
  EXPECT_EQ(static_cast<KVDictionary *>(copy.get())->bucketCount, 101);
  EXPECT_EQ(KVDictionaryGetCount(copy.get()), 300);
  EXPECT_TRUE(KVEqual(copy.get(), dictionary.get()));
}

// Keys as the dictionary hashes them: small integers without callbacks
// (hashed to themselves), or strings with the standard callbacks.
struct KeyKind {
  // Becomes part of the test name, so it must consist of letters and digits.
  const char *what;
  bool strings;
};

// The fixture has no state of its own and only carries the kind of key to the test.
class KVDictionaryGrowth : public ::testing::TestWithParam<KeyKind> {};

// Thousands of random sets and removals on 101 buckets: every lookup agrees
// with a model, and enumeration stays in bucket order, then in the order keys
// joined each chain.
TEST_P(KVDictionaryGrowth, ManyKeysKeepBucketThenChainOrder) {
  bool strings = GetParam().strings;
  // Keeps one string object for each number until the test ends. The final comparison of key
  // pointers depends on that.
  std::deque<KVOwned> texts;
  for (int32_t i = 0; i < 6000; ++i) {
    texts.emplace_back(
        KVStringCreateWithCString(nullptr, ("key" + std::to_string(i)).c_str(), kKVStringEncodingUTF8));
  }
  // Integer keys are shifted by one because 0 would be a null key.
  auto keyOf = [&](int32_t n) {
    return strings ? texts[static_cast<size_t>(n)].get() : Small(static_cast<uintptr_t>(n) + 1);
  };
  // Works out the bucket independently of the dictionary: an integer key hashes to itself, a
  // string key to Fnv1Hash32 of its text. The integer for n = 100 is 101 and falls in bucket 0. A
  // change to the string hash or to the default bucket count must be repeated here.
  auto bucketOf = [&](int32_t n) {
    if (!strings) return static_cast<uint32_t>(n + 1) % 101;
    std::string text = "key" + std::to_string(n);
    return Fnv1Hash32(text.data(), text.size()) % 101;
  };
  KVOwned dictionary(strings ? MakeStandard(0) : KVDictionaryCreateMutable(nullptr, 0, nullptr, nullptr));
  std::vector<std::vector<int32_t>> chains(101);
  // Holds an entry for each key that should be present. With string keys only the presence counts,
  // and the stored number is 0.
  std::map<int32_t, uintptr_t> values;
  std::mt19937 random(7);
  for (int32_t step = 0; step < 40000; ++step) {
    int32_t n = static_cast<int32_t>(random() % 6000);
    std::vector<int32_t> &chain = chains[bucketOf(n)];
    // Two sets for each removal leave roughly two thirds of the 6000 keys present, about 40 for
    // each bucket.
    if (random() % 3 != 0) {
      uintptr_t value = random() % 1000 + 1;
      ASSERT_EQ(KVDictionarySetValue(dictionary.get(), keyOf(n), strings ? KVSTR("v") : Small(value)),
                kNoErr);
      // Only a new key joins the chain. Setting an existing one keeps its place, so the model must
      // not move it to the end.
      if (values.count(n) == 0) chain.push_back(n);
      values[n] = strings ? 0 : value;
    } else {
      ASSERT_EQ(KVDictionaryRemoveValue(dictionary.get(), keyOf(n)), kNoErr);
      // A key that is removed and set again later goes to the end of its chain.
      if (values.erase(n) != 0) chain.erase(std::find(chain.begin(), chain.end(), n));
    }
    int32_t probe = static_cast<int32_t>(random() % 6000);
    ASSERT_EQ(KVDictionaryContainsKey(dictionary.get(), keyOf(probe)), values.count(probe) != 0) << probe;
    // String keys share one value, so comparing it would prove nothing more than the presence
    // check.
    if (!strings && values.count(probe) != 0) {
      ASSERT_EQ(KVDictionaryGetValue(dictionary.get(), keyOf(probe)), Small(values[probe]));
    }
  }
  ASSERT_EQ(KVDictionaryGetCount(dictionary.get()), static_cast<int32_t>(values.size()));
  std::vector<KVTypeRef> expected;
  for (const std::vector<int32_t> &chain : chains) {
    for (int32_t n : chain) expected.push_back(keyOf(n));
  }
  std::vector<KVTypeRef> keys(values.size());
  KVDictionaryGetKeysAndValues(dictionary.get(), keys.data(), nullptr);
  // Comparing pointers is valid here because each number has a single key object.
  EXPECT_EQ(keys, expected);

  // Emptied, it fills again the same way.
  ASSERT_EQ(KVDictionaryRemoveAllValues(dictionary.get()), kNoErr);
  for (int32_t n = 0; n < 500; ++n)
    ASSERT_EQ(KVDictionarySetValue(dictionary.get(), keyOf(n), KVSTR("v")), kNoErr);
  // Keys 500 to 599 are absent, though many were present before the removal, so a leftover of the
  // earlier contents would be found here.
  for (int32_t n = 0; n < 600; ++n) ASSERT_EQ(KVDictionaryContainsKey(dictionary.get(), keyOf(n)), n < 500);
}

INSTANTIATE_TEST_SUITE_P(Keys, KVDictionaryGrowth,
                         ::testing::Values(KeyKind{"SmallIntegers", false}, KeyKind{"Strings", true}),
                         [](const ::testing::TestParamInfo<KeyKind> &info) {
                           return std::string(info.param.what);
                         });

// A few keys, some sharing a bucket, set and removed at random around the
// pair count at which the buckets are made: after every change the pairs
// enumerate bucket by bucket, each bucket's in the order its keys joined, as
// 101 buckets from the start would have them.
TEST(KVDictionary, SmallDictionariesEnumerateInBucketOrder) {
  // Pointer keys 1..7 and 102..108: key k and k + 101 share bucket k.
  std::vector<uintptr_t> pool;
  // The pool has 14 keys in 7 buckets. For example 1 and 102 both leave 1 modulo 101, so their
  // order depends on which joined first.
  for (uintptr_t k = 1; k <= 7; ++k) pool.insert(pool.end(), {k, k + 101});
  std::mt19937 random(11);
  // Each round starts from an empty dictionary, so the point where buckets are made is reached by
  // many different histories.
  for (int round = 0; round < 50; ++round) {
    KVOwned dictionary(KVDictionaryCreateMutable(nullptr, 0, nullptr, nullptr));
    std::vector<std::vector<uintptr_t>> chains(101);
    size_t count = 0;
    for (int step = 0; step < 40; ++step) {
      uintptr_t key = pool[random() % pool.size()];
      std::vector<uintptr_t> &chain = chains[key % 101];
      bool present = std::find(chain.begin(), chain.end(), key) != chain.end();
      // Three sets for each removal let the count rise through the threshold while it still moves
      // back and forth.
      if (random() % 4 != 0) {
        ASSERT_EQ(KVDictionarySetValue(dictionary.get(), Small(key), Small(key)), kNoErr);
        if (!present) {
          chain.push_back(key);
          ++count;
        }
      } else {
        ASSERT_EQ(KVDictionaryRemoveValue(dictionary.get(), Small(key)), kNoErr);
        if (present) {
          chain.erase(std::find(chain.begin(), chain.end(), key));
          --count;
        }
      }
      // Rebuilt after every step by walking the model's chains. Each value equals its key, so one
      // list checks both arrays.
      std::vector<KVTypeRef> expected;
      for (const std::vector<uintptr_t> &inBucket : chains) {
        for (uintptr_t k : inBucket) expected.push_back(Small(k));
      }
      std::vector<KVTypeRef> keys(count), values(count);
      ASSERT_EQ(KVDictionaryGetCount(dictionary.get()), static_cast<int32_t>(count));
      KVDictionaryGetKeysAndValues(dictionary.get(), keys.data(), values.data());
      ASSERT_EQ(keys, expected) << "round " << round << ", step " << step;
      ASSERT_EQ(values, expected);
      // The whole pool is looked up, including absent keys, which must give null and not the other
      // key of the same bucket.
      for (uintptr_t k : pool) {
        ASSERT_EQ(KVDictionaryGetValue(dictionary.get(), Small(k)),
                  std::find(expected.begin(), expected.end(), Small(k)) != expected.end() ? Small(k) : nullptr);
      }
    }
  }
}

// Keys of every built-in class (and containers of them) used in one
// dictionary: an equal key object finds its pair.
TEST(KVDictionary, EqualKeysOfEveryClassFindTheirPair) {
  // Builds five new key objects for a number: a string, a number, data, an array and a dictionary.
  // Another call with the same number gives equal but separate objects. The caller owns a
  // reference to each and must release it.
  auto makeKeys = [](int32_t i) {
    int64_t number = i;
    std::string text = "t" + std::to_string(i);
    KVOwned inner(KVStringCreateWithCString(nullptr, text.c_str(), kKVStringEncodingUTF8));
    KVTypeRef members[] = {inner.get()};
    KVOwned innerArray(KVArrayCreate(nullptr, members, 1, &kKVTypeArrayCallBacks));
    KVOwned innerDictionary(MakeStandard(0));
    KVDictionarySetValue(innerDictionary.get(), inner.get(), innerArray.get());
    std::vector<KVTypeRef> keys = {
        KVStringCreateWithCString(nullptr, text.c_str(), kKVStringEncodingUTF8),
        KVNumberCreate(nullptr, kKVNumberSInt64Type, &number),
        KVDataCreate(nullptr, reinterpret_cast<const uint8_t *>(text.data()),
                     static_cast<int32_t>(text.size())),
        KVRetain(innerArray.get()),
        KVRetain(innerDictionary.get()),
    };
    return keys;
  };
  KVOwned dictionary(MakeStandard(0));
  for (int32_t i = 0; i < 200; ++i) {
    for (KVTypeRef key : makeKeys(i)) {
      // The key is its own value, so a later lookup returns the object that was stored and can be
      // compared with the probe.
      ASSERT_EQ(KVDictionarySetValue(dictionary.get(), key, key), kNoErr);
      KVRelease(key);
    }
  }
  // 200 times 5 keys: no two count as the same, although the string and the data of one number
  // have the same bytes.
  ASSERT_EQ(KVDictionaryGetCount(dictionary.get()), 1000);
  for (int32_t i = 0; i < 200; ++i) {
    for (KVTypeRef key : makeKeys(i)) {
      KVTypeRef found = KVDictionaryGetValue(dictionary.get(), key);
      EXPECT_TRUE(found != nullptr && KVEqual(found, key)) << i;
      KVRelease(key);
    }
  }
}

// Dictionaries used as keys find their pair through equal ones: one of 40
// pairs through one filled in another order into other buckets, and one
// that keeps its index with 31 pairs left through one that never had an
// index; and the reverse; in an outer dictionary without an index and with
// one.
TEST(KVDictionary, DictionaryKeysWithAndWithoutAnIndexFindEachOther) {
  // Sets the keys k<first> to k<last>, each with a small dictionary as its value. Backwards starts
  // from the last, so 0 to 39 is filled as 39, 38 and so on, which changes the order within the
  // chains but not the contents.
  auto fill = [](KVTypeRef dictionary, int32_t first, int32_t last, bool backwards) {
    for (int32_t i = first; i <= last; ++i) {
      int32_t n = backwards ? last - (i - first) : i;
      KVOwned key(KVStringCreateWithCString(nullptr, ("k" + std::to_string(n)).c_str(), kKVStringEncodingUTF8));
      KVOwned inner(MakeStandard(0));
      KVDictionarySetValue(inner.get(), key.get(), key.get());
      KVDictionarySetValue(dictionary, key.get(), inner.get());
    }
  };
  KVOwned indexed(MakeStandard(0));
  fill(indexed.get(), 0, 39, false);
  KVOwned shrunk(MakeStandard(0));
  fill(shrunk.get(), 0, 39, false);
  // Takes away k31 to k39, leaving the same 31 pairs that plainSmall gets below without ever
  // having held more.
  for (int32_t n = 31; n < 40; ++n) {
    KVOwned key(KVStringCreateWithCString(nullptr, ("k" + std::to_string(n)).c_str(), kKVStringEncodingUTF8));
    KVDictionaryRemoveValue(shrunk.get(), key.get());
  }
  // 41 buckets against the 101 of indexed, so the pairs differ in placement as well as in order.
  KVOwned plain(MakeStandard(41));
  fill(plain.get(), 0, 39, true);
  KVOwned plainSmall(MakeStandard(0));
  fill(plainSmall.get(), 0, 30, true);
  const std::pair<KVTypeRef, KVTypeRef> pairs[] = {{indexed.get(), plain.get()}, {shrunk.get(), plainSmall.get()}};
  for (auto [stored, probe] : pairs) {
    // The pairs are equal, so the lookups below must succeed. They do so only if both also hash
    // alike, whatever their order, buckets or index.
    ASSERT_TRUE(KVEqual(stored, probe));
    for (auto [key, other] : {std::pair{stored, probe}, std::pair{probe, stored}}) {
      KVOwned outer(MakeStandard(0));
      ASSERT_EQ(KVDictionarySetValue(outer.get(), key, kKVBooleanTrue), kNoErr);
      EXPECT_EQ(KVDictionaryGetValue(outer.get(), other), kKVBooleanTrue);  // before the outer index
      for (int32_t i = 0; i < 40; ++i) {  // enough to give the outer dictionary an index
        int64_t number = i;
        KVOwned filler(KVNumberCreate(nullptr, kKVNumberSInt64Type, &number));
        ASSERT_EQ(KVDictionarySetValue(outer.get(), filler.get(), kKVBooleanFalse), kNoErr);
      }
      EXPECT_EQ(KVDictionaryGetValue(outer.get(), other), kKVBooleanTrue);
      // Setting through the equal dictionary must replace the value of the stored key. A second
      // pair would make the count 42 and not 1 + 40.
      ASSERT_EQ(KVDictionarySetValue(outer.get(), other, kKVBooleanFalse), kNoErr);
      EXPECT_EQ(KVDictionaryGetCount(outer.get()), 41);
    }
  }
}

}  // namespace

// A text finds what a string key of the same text finds, with the same error,
// the same value and the same steps: in dictionaries without an index, with
// one, and with key callbacks of their own (where the key is made after all).
TEST(KVDictionary, TextLookupsFindWhatStringKeysFind) {
  // The hash is 7 for every key, so the pairs share one chain and are told apart only by the
  // equality callback.
  static const KVDictionaryKeyCallBacks kOneChain = {
      0, KVRetainCallBack, KVReleaseCallBack, nullptr, KVEqual, [](KVTypeRef) { return uint32_t{7}; }};
  struct Kind {
    const char *what;
    int32_t pairs;
    const KVDictionaryKeyCallBacks *keyCallbacks;
  };
  const Kind kinds[] = {
      {"without an index", 8, &kKVTypeDictionaryKeyCallBacks},
      {"with an index", 200, &kKVTypeDictionaryKeyCallBacks},
      {"with a hash of its own", 40, &kOneChain},
  };
  // Chosen to fall just beside real keys: k39 and k199 are present only in the larger
  // dictionaries, k200 in none. Others differ by case, by a trailing space or by bytes after a
  // null. The length 4 is needed there, or the text would end at "k7".
  const std::string texts[] = {"k0", "k7", "k39", "k199", "k200", "", "K7", "k7 ", std::string("k7\0x", 4),
                               "null", "data", "raNm.long.path.of.more.than.sixteen.bytes"};
  for (const Kind &kind : kinds) {
    SCOPED_TRACE(kind.what);
    KVOwned dictionary(
        KVDictionaryCreateMutable(nullptr, 0, kind.keyCallbacks, &kKVTypeDictionaryValueCallBacks));
    for (int32_t i = 0; i < kind.pairs; ++i) {
      KVOwned key(KVStringCreateWithCString(nullptr, ("k" + std::to_string(i)).c_str(), kKVStringEncodingUTF8));
      KVOwned value(KVNumberCreate(nullptr, kKVNumberIntType, &i));
      ASSERT_EQ(KVDictionarySetValue(dictionary.get(), key.get(), value.get()), kNoErr);
    }
    // A key whose value is null must be reported as found, which only the error code can tell from
    // a missing key.
    ASSERT_EQ(KVDictionarySetValue(dictionary.get(), KVSTR("null"), nullptr), kNoErr);
    // Data of a text's bytes is no string key of it.
    KVOwned data(KVDataCreate(nullptr, reinterpret_cast<const uint8_t *>("data"), 4));
    ASSERT_EQ(KVDictionarySetValue(dictionary.get(), data.get(), kKVBooleanTrue), kNoErr);
    KVDictionarySetValue(dictionary.get(), KVSTR("raNm.long.path.of.more.than.sixteen.bytes"), KVSTR("v"));
    for (const std::string &text : texts) {
      SCOPED_TRACE(text);
      // Made from bytes and a length, so that the embedded null stays part of the key.
      KVOwned key(KVStringCreateWithBytes(nullptr, text.data(), static_cast<int32_t>(text.size()),
                                          kKVStringEncodingUTF8, false));
      // Both out-values start with the same marker. If the lookups fail and write nothing, they
      // still compare equal.
      KVTypeRef byKey = Small(1);
      // The counter keeps running, so the steps of one lookup are the difference around it.
      uint64_t before = KVLDictionaryStepsTaken();
      int32_t keyErr = KVLDictionaryGetValue(dictionary.get(), key.get(), &byKey);
      uint64_t keySteps = KVLDictionaryStepsTaken() - before;
      KVTypeRef byText = Small(1);
      before = KVLDictionaryStepsTaken();
      int32_t textErr = KVLDictionaryGetValueForText(dictionary.get(), text, &byText);
      uint64_t textSteps = KVLDictionaryStepsTaken() - before;
      EXPECT_EQ(textErr, keyErr);
      EXPECT_EQ(byText, byKey);
      EXPECT_EQ(KVDictionaryGetValueForText(dictionary.get(), text),
                KVDictionaryGetValue(dictionary.get(), key.get()));
      // With other key callbacks the text lookup makes a key object first, so its step count is
      // not held to that of the key lookup.
      if (kind.keyCallbacks == &kKVTypeDictionaryKeyCallBacks) {
        EXPECT_EQ(textSteps, keySteps);
      }
    }
    // "k1" is present in each of these dictionaries, so the error comes from the null out-pointer.
    EXPECT_EQ(KVLDictionaryGetValueForText(dictionary.get(), "k1", nullptr), kParamErr);
  }
  KVTypeRef value = Small(3);
  EXPECT_EQ(KVLDictionaryGetValueForText(KVSTR("k1"), "k1", &value), kBadReferenceErr);
  EXPECT_EQ(KVDictionaryGetValueForText(nullptr, "k1"), nullptr);
  EXPECT_EQ(value, Small(3));
}

namespace {

// The KVB0 bytes of object, as text.
std::string Binary(KVTypeRef object) {
  // The writer puts a new data object in the slot of this KVOwned, which releases it when the
  // function returns.
  KVOwned data;
  EXPECT_EQ(KVBinaryWrite(nullptr, object, reinterpret_cast<KVDataRef *>(data.out())), kNoErr);
  if (data.get() == nullptr) return "";
  // The length is passed along because the bytes may contain nulls.
  return std::string(reinterpret_cast<const char *>(KVDataGetBytePtr(data.get())),
                     static_cast<size_t>(KVDataGetLength(data.get())));
}

// A fresh dictionary merged from source, as KVB0.
std::string MergedBinary(KVTypeRef source) {
  // Merging walks the source and sets its pairs in a new dictionary, so writing out the result
  // lets two sources be compared by a single string.
  KVOwned merged(KVDictionaryCreateStandard());
  EXPECT_EQ(KVDictionaryMergeFrom(merged.get(), source), kNoErr);
  return Binary(merged.get());
}

}  // namespace

// Two dictionaries of string keys go through the same random sets, removals
// and removals of all: one new, one that held eight pairs (and so its
// buckets) and lost them first. Whatever their counts, they write the same
// KVB0, list the same keys, hash, compare, copy and merge alike, for the
// default bucket count and for small ones that chain many keys.
TEST(KVDictionary, FewPairsBehaveAsWithBucketsFromTheStart) {
  std::mt19937 random(23);
  // These give 101, 1, 3, 7 and 13 buckets.
  for (int32_t capacity : {0, 1, 3, 7, 13}) {
    for (int round = 0; round < 20; ++round) {
      KVOwned fresh(MakeStandard(capacity));
      KVOwned bucketed(MakeStandard(capacity));
      // Eight pairs are enough to make the buckets, and removing them all leaves the dictionary
      // empty with its buckets. The same operations on both from here on must then give the same
      // results.
      for (int i = 0; i < 8; ++i) {
        KVOwned filler(KVStringCreateWithCString(nullptr, ("filler" + std::to_string(i)).c_str(),
                                                 kKVStringEncodingUTF8));
        ASSERT_EQ(KVDictionarySetValue(bucketed.get(), filler.get(), kKVBooleanTrue), kNoErr);
      }
      ASSERT_EQ(KVDictionaryRemoveAllValues(bucketed.get()), kNoErr);
      // Between 6 and 25 different keys, so some rounds stay near the threshold and others go well
      // past it.
      size_t poolSize = 6 + random() % 20;
      for (int step = 0; step < 60; ++step) {
        KVOwned key(KVStringCreateWithCString(nullptr, ("k" + std::to_string(random() % poolSize)).c_str(),
                                              kKVStringEncodingUTF8));
        int64_t number = step;
        KVOwned value(KVNumberCreate(nullptr, kKVNumberSInt64Type, &number));
        // 60 percent sets, 36 percent removals and 4 percent removals of all pairs.
        uint32_t what = random() % 100;
        // Both dictionaries get the same key and value objects, so a difference can come only from
        // how they store them.
        for (KVTypeRef dictionary : {fresh.get(), bucketed.get()}) {
          if (what < 60) {
            ASSERT_EQ(KVDictionarySetValue(dictionary, key.get(), value.get()), kNoErr);
          } else if (what < 96) {
            ASSERT_EQ(KVDictionaryRemoveValue(dictionary, key.get()), kNoErr);
          } else {
            ASSERT_EQ(KVDictionaryRemoveAllValues(dictionary), kNoErr);
          }
        }
        SCOPED_TRACE("capacity " + std::to_string(capacity) + ", round " + std::to_string(round) + ", step " +
                     std::to_string(step));
        // Compared after every step and not just at the end, so the first step that makes them
        // differ is the one reported.
        ASSERT_EQ(Binary(fresh.get()), Binary(bucketed.get()));
        std::vector<KVTypeRef> keysA(static_cast<size_t>(KVDictionaryGetCount(fresh.get())));
        std::vector<KVTypeRef> keysB(static_cast<size_t>(KVDictionaryGetCount(bucketed.get())));
        ASSERT_EQ(keysA.size(), keysB.size());
        KVDictionaryGetKeysAndValues(fresh.get(), keysA.data(), nullptr);
        KVDictionaryGetKeysAndValues(bucketed.get(), keysB.data(), nullptr);
        for (size_t i = 0; i < keysA.size(); ++i) ASSERT_TRUE(KVEqual(keysA[i], keysB[i])) << i;
        // Hash and equality must agree across the two forms, or one could not find the other when
        // used as a key.
        EXPECT_EQ(KVHash(fresh.get()), KVHash(bucketed.get()));
        EXPECT_TRUE(KVEqual(fresh.get(), bucketed.get()));
        KVOwned copyA(KVCreateDeepCopy(nullptr, fresh.get()));
        KVOwned copyB(KVCreateDeepCopy(nullptr, bucketed.get()));
        EXPECT_EQ(Binary(copyA.get()), Binary(copyB.get()));
        EXPECT_EQ(MergedBinary(fresh.get()), MergedBinary(bucketed.get()));
      }
    }
  }
}

// A function applied to every pair that removes or adds other pairs sees what
// the buckets show as it goes: a pair removed before its turn is not visited,
// one added in a later bucket is, one added behind the last of the bucket
// being walked is not; also when the addition makes the buckets.
TEST(KVDictionary, PairsChangedDuringApplyAreVisitedAsTheBucketsGo) {
  struct Case {
    std::vector<uintptr_t> keys;  // pointer keys: key k is in bucket k % 101
    uintptr_t at;                 // the key whose visit makes the change
    uintptr_t removed, added;     // 0: none
    std::string visited;
  };
  // In the fourth row 102 joins bucket 1 behind key 1, the last there, so it is missed. In the
  // fifth, 102 is still ahead when 203 joins the same bucket, so 203 is visited. In the rows with
  // seven keys the added pair is the eighth and makes the buckets in mid-walk: 50 lies ahead of
  // the walk, while 102 lands in bucket 1, already passed when key 3 is visited.
  const Case cases[] = {
      {{1, 2, 3}, 1, 3, 0, "1 2"},
      {{1, 2, 3}, 2, 2, 0, "1 2 3"},
      {{1, 2, 3}, 1, 0, 5, "1 2 3 5"},
      {{1, 2, 3}, 1, 0, 102, "1 2 3"},
      {{1, 102, 2}, 1, 0, 203, "1 102 203 2"},
      {{1, 2, 3, 4, 5, 6, 7}, 1, 0, 50, "1 2 3 4 5 6 7 50"},
      {{1, 2, 3, 4, 5, 6, 7}, 3, 0, 102, "1 2 3 4 5 6 7"},
      {{1, 102, 3, 4, 5, 6, 7}, 1, 0, 203, "1 102 203 3 4 5 6 7"},
      {{1, 2, 3, 4, 5, 6, 7, 8}, 1, 8, 0, "1 2 3 4 5 6 7"},
  };
  for (const Case &c : cases) {
    KVOwned dictionary(KVDictionaryCreateMutable(nullptr, 0, nullptr, nullptr));
    for (uintptr_t key : c.keys) ASSERT_EQ(KVDictionarySetValue(dictionary.get(), Small(key), Small(key)), kNoErr);
    // The callback is a plain function pointer and can capture nothing, so it gets the case, the
    // dictionary and its output through the context.
    struct Visit {
      const Case *c;
      KVTypeRef dictionary;
      std::string visited;
    } visit{&c, dictionary.get(), ""};
    KVDictionaryApplyFunction(
        dictionary.get(),
        [](KVTypeRef key, KVTypeRef, void *context) {
          auto *v = static_cast<Visit *>(context);
          auto k = reinterpret_cast<uintptr_t>(key);
          v->visited += (v->visited.empty() ? "" : " ") + std::to_string(k);
          // The change is made only at this one key, after that key has been recorded.
          if (k != v->c->at) return;
          if (v->c->removed != 0) KVDictionaryRemoveValue(v->dictionary, Small(v->c->removed));
          if (v->c->added != 0) KVDictionarySetValue(v->dictionary, Small(v->c->added), Small(v->c->added));
        },
        &visit);
    EXPECT_EQ(visit.visited, c.visited) << "change at " << c.at;
  }
}

namespace {

// The dictionary whose values ReleaseAndLook releases, and what that saw:
// for each value let go, the keys 1..3 still found (as "v:found").
KVTypeRef releasing = nullptr;
// Global because the release callback gets only the allocator and the value, with no context for
// the test.
std::vector<std::string> seenAtRelease;

// Runs from inside the removal, so its lookups see the dictionary half emptied. It records the
// value and then the keys still found: "1:23" means that 1 was let go while 2 and 3 could still be
// looked up.
void ReleaseAndLook(KVAllocatorRef, KVTypeRef value) {
  std::string seen = std::to_string(reinterpret_cast<uintptr_t>(value)) + ":";
  for (uintptr_t k = 1; k <= 3; ++k) {
    if (KVDictionaryGetValue(releasing, Small(k)) != nullptr) seen += std::to_string(k);
  }
  seenAtRelease.push_back(seen);
}

}  // namespace

// Removing all pairs lets go of them in enumeration order; a release that
// looks in the dictionary finds the pairs not yet let go, and only them,
// with and without buckets.
TEST(KVDictionary, ARemovalOfAllFindsOnlyThePairsNotYetReleased) {
  // Only the release callback is set. Values are stored without a retain, which suits bare
  // integers.
  const KVDictionaryValueCallBacks values = {0, nullptr, ReleaseAndLook, nullptr, nullptr};
  for (int32_t capacity : {0, 4}) {
    KVOwned dictionary(KVDictionaryCreateMutable(nullptr, capacity, nullptr, &values));
    releasing = dictionary.get();
    // Also drops the entry that the previous round's dictionary added when it was finalized.
    seenAtRelease.clear();
    // Set out of order, while the buckets give 1, 2, 3, so the expected list shows that release
    // follows enumeration and not insertion.
    for (uintptr_t k : {3, 1, 2}) ASSERT_EQ(KVDictionarySetValue(dictionary.get(), Small(k), Small(k)), kNoErr);
    ASSERT_EQ(KVDictionaryRemoveAllValues(dictionary.get()), kNoErr);
    // The released key is missing from its own entry: the pair must be unlinked and the count kept
    // usable before the callback runs.
    EXPECT_EQ(seenAtRelease, (std::vector<std::string>{"1:23", "2:3", "3:"})) << "capacity " << capacity;
    EXPECT_EQ(KVDictionaryGetCount(dictionary.get()), 0);
    ASSERT_EQ(KVDictionarySetValue(dictionary.get(), Small(2), Small(2)), kNoErr);
    EXPECT_EQ(KVDictionaryGetValue(dictionary.get(), Small(2)), Small(2));
    seenAtRelease.clear();
    // The dictionary is finalized at the end of this loop body and releases the value 2 through
    // the callback once more. With the pointer cleared, the callback does not look into a
    // dictionary that is being torn down.
    releasing = nullptr;
  }
}

// A key changed after it was set (an array that grows: its hash is its
// count) is looked for in the bucket of its new hash, with or without
// buckets: setting it again adds a second pair, as it always did.
TEST(KVDictionary, AKeyChangedAfterItWasSetIsLookedForByItsNewHash) {
  // Gets its buckets from eight fillers and is then emptied, so it can be compared with one that
  // has had no pairs.
  KVOwned bucketed(MakeStandard(0));
  for (int i = 0; i < 8; ++i) {
    KVOwned filler(KVStringCreateWithCString(nullptr, ("filler" + std::to_string(i)).c_str(),
                                             kKVStringEncodingUTF8));
    ASSERT_EQ(KVDictionarySetValue(bucketed.get(), filler.get(), kKVBooleanTrue), kNoErr);
  }
  ASSERT_EQ(KVDictionaryRemoveAllValues(bucketed.get()), kNoErr);
  KVOwned fresh(MakeStandard(0));
  for (KVTypeRef dictionary : {fresh.get(), bucketed.get()}) {
    KVOwned key(KVArrayCreateStandard());
    ASSERT_EQ(KVDictionarySetValue(dictionary, key.get(), kKVBooleanTrue), kNoErr);
    // The stored key itself changes, since the dictionary holds the same array. Its hash goes from
    // 0 to 1, but the pair stays in bucket 0, so the lookup goes to bucket 1 and finds nothing.
    ASSERT_EQ(KVArrayAppendValue(key.get(), kKVBooleanTrue), kNoErr);
    EXPECT_EQ(KVDictionaryGetValue(dictionary, key.get()), nullptr);
    ASSERT_EQ(KVDictionarySetValue(dictionary, key.get(), kKVBooleanFalse), kNoErr);
    EXPECT_EQ(KVDictionaryGetCount(dictionary), 2) << (dictionary == fresh.get() ? "new" : "with buckets");
    // Removes the pair stored under the new hash. The older pair remains where it was first
    // placed, out of reach of this key.
    ASSERT_EQ(KVDictionaryRemoveValue(dictionary, key.get()), kNoErr);
    EXPECT_EQ(KVDictionaryGetCount(dictionary), 1);
  }
}
