/*
 * Checks the rules that objects of each class share: header validation, retain counts, type tests,
 * equality, hashing, deep copy and registration of run-time classes. Headers built by hand on the
 * stack probe states that no create function would hand out, while real objects sit in KVOwned,
 * which gives up its reference at the end of the scope. The class registry and the finalization
 * counter outlive a single test. Tests therefore compare ids with a lower bound or with each
 * other, and finalizations with a value read at the start, so they do not depend on the order in
 * which they run.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "core/kv/kv.h"
#include "core/kv/kv_owned.h"
#include "tests/support/kv_counted.h"

namespace {

// Each call must check marker and class before it acts on the header, and each has its own way to
// refuse: an invalid id, an error code, null, false or 0.
TEST(KVObject, InvalidHeadersFailValidationEverywhere) {
  struct Case {
    const char *what;
    KVObjectHeader header;
  };
  // The fields are marker, class and count. The last row has a registered class, so only its
  // marker can cause the refusal. The id 250 must stay above every id that tests in this process
  // register, or that row would become a valid header.
  const Case cases[] = {
      {"freed marker", {'f', 0, 1}},
      {"freed marker, class kept", {'f', kKVStringTypeID, 1}},
      {"live marker, class 0", {'V', 0, 1}},
      {"unregistered class", {'V', 250, 1}},
      {"lower-case marker", {'v', kKVNumberTypeID, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case, since the table is const and the calls below take a pointer they
    // could write through.
    KVObjectHeader header = c.header;
    // 99 is a sentinel: it shows below that a failed KVLGetTypeID leaves the output as it was.
    KVTypeID id = 99;
    EXPECT_EQ(KVGetTypeID(&header), kKVInvalidTypeID);
    EXPECT_EQ(KVLGetTypeID(&header, &id), kBadReferenceErr);
    EXPECT_EQ(id, 99u);
    EXPECT_EQ(KVRetain(&header), nullptr);
    // With a count of 1, a release that skipped validation would reach zero and go on to destroy
    // an object that lives on the stack.
    KVRelease(&header);
    EXPECT_EQ(header.count, 1);
    // Being the same pointer is not enough for equality; the reference has to be valid first.
    EXPECT_FALSE(KVEqual(&header, &header));
    EXPECT_EQ(KVHash(&header), 0u);
    EXPECT_EQ(KVCreateDeepCopy(nullptr, &header), nullptr);
    EXPECT_EQ(KVStringGetLength(&header), 0);
    EXPECT_EQ(KVDictionaryGetValue(&header, KVSTR("k")), nullptr);
  }
  EXPECT_EQ(KVGetTypeID(nullptr), kKVInvalidTypeID);
  EXPECT_EQ(KVRetain(nullptr), nullptr);
  KVRelease(nullptr);
  // A null output pointer is reported as a parameter error, not as the bad reference that an
  // invalid header gives.
  EXPECT_EQ(KVLGetTypeID(nullptr, nullptr), kParamErr);
}

TEST(KVObject, HandMadeHeaderIsCounted) {
  // A valid header of a class without finalizer, never brought to zero.
  KVObjectHeader header = {'V', kKVBooleanTypeID, 5};
  EXPECT_EQ(KVGetTypeID(&header), kKVBooleanTypeID);
  EXPECT_EQ(KVRetain(&header), &header);
  EXPECT_EQ(header.count, 6);
  KVRelease(&header);
  KVRelease(&header);
  EXPECT_EQ(header.count, 4);
}

// The static count is a sticky state. Had the count gone on moving after the first retain, one
// more retain and two releases would leave it at kKVStaticCount - 1 instead.
TEST(KVObject, CountReachingStaticCountStaysThere) {
  KVObjectHeader header = {'V', kKVBooleanTypeID, kKVStaticCount - 1};
  KVRetain(&header);
  EXPECT_EQ(header.count, kKVStaticCount);
  KVRetain(&header);
  KVRelease(&header);
  KVRelease(&header);
  EXPECT_EQ(header.count, kKVStaticCount);
}

// The built-in classes occupy ids 1 to 7, which is why the tests of run-time classes expect ids
// from 8 up.
TEST(KVObject, TypeIDsOfTheBuiltInClasses) {
  EXPECT_EQ(KVArrayGetTypeID(), 1u);
  EXPECT_EQ(KVBooleanGetTypeID(), 2u);
  EXPECT_EQ(KVDataGetTypeID(), 3u);
  EXPECT_EQ(KVDateGetTypeID(), 4u);
  EXPECT_EQ(KVDictionaryGetTypeID(), 5u);
  EXPECT_EQ(KVNumberGetTypeID(), 6u);
  EXPECT_EQ(KVStringGetTypeID(), 7u);

  // The variable is called number but holds a date, hence the date class expected below.
  KVOwned number(KVDateCreate(nullptr, 2024, 1, 2, 3, 4, 5));
  KVTypeID id = 0;
  EXPECT_EQ(KVLGetTypeID(number.get(), &id), kNoErr);
  EXPECT_EQ(id, kKVDateTypeID);
  EXPECT_EQ(KVGetTypeID(kKVBooleanTrue), kKVBooleanTypeID);
  EXPECT_EQ(KVGetTypeID(KVSTR("x")), kKVStringTypeID);
}

// Each predicate holds for its own class only, and for no null or invalid
// reference.
TEST(KVObject, TypePredicates) {
  int64_t number = 5;
  // The order matters: object o must be of the class that predicate o tests, because the loop
  // expects a match exactly where p == o. The run-time object at index 7 has no predicate and so
  // must fail all seven.
  KVOwned objects[] = {KVOwned(KVArrayCreateStandard()),
                       KVOwned(KVRetain(kKVBooleanTrue)),
                       KVOwned(KVDataCreate(nullptr, "x", 1)),
                       KVOwned(KVDateCreate(nullptr, 2024, 1, 2, 3, 4, 5)),
                       KVOwned(KVDictionaryCreateStandard()),
                       KVOwned(KVNumberCreate(nullptr, kKVNumberSInt64Type, &number)),
                       KVOwned(KVStringCreateWithCString(nullptr, "x", kKVStringEncodingUTF8)),
                       KVOwned(CreateCounted(1))};
  bool (*const predicates[])(KVTypeRef) = {KVIsArray,      KVIsBoolean, KVIsData,  KVIsDate,
                                           KVIsDictionary, KVIsNumber,  KVIsString};
  // The class is still that of a string, so KVIsString can refuse this header only by looking at
  // the marker.
  KVObjectHeader freed = {kKVObjectFreedMarker, kKVStringTypeID, 1};
  for (size_t p = 0; p < std::size(predicates); ++p) {
    for (size_t o = 0; o < std::size(objects); ++o) {
      EXPECT_EQ(predicates[p](objects[o].get()), p == o) << "predicate " << p << ", object " << o;
    }
    EXPECT_FALSE(predicates[p](nullptr)) << p;
    EXPECT_FALSE(predicates[p](&freed)) << p;
  }
  for (size_t o = 0; o < std::size(objects); ++o) {
    // Index 0 is the array and index 4 the dictionary; reordering the objects means changing these
    // numbers.
    EXPECT_EQ(KVIsContainer(objects[o].get()), o == 0 || o == 4) << o;
  }
  EXPECT_FALSE(KVIsContainer(nullptr));
}

TEST(KVObject, StaticObjectsAreNeverCounted) {
  KVTypeRef statics[] = {kKVBooleanTrue, kKVBooleanFalse, KVSTR("station"), KVSTR("")};
  for (KVTypeRef object : statics) {
    EXPECT_EQ(RetainCountOf(object), kKVStaticCount);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(KVRetain(object), object);
    // Ten releases against three retains would take a counted object seven below where it started.
    for (int i = 0; i < 10; ++i) KVRelease(object);
    EXPECT_EQ(RetainCountOf(object), kKVStaticCount);
    EXPECT_EQ(KVGetTypeID(object) != kKVInvalidTypeID, true);
  }
}

TEST(KVObject, LastReleaseFinalizesOnce) {
  int64_t before = CountedFinalizations();
  CountedObject *object = CreateCounted(1);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(RetainCountOf(object), 1);
  EXPECT_EQ(KVGetTypeID(object), CountedClassID());
  EXPECT_EQ(KVRetain(object), object);
  EXPECT_EQ(RetainCountOf(object), 2);
  KVRelease(object);
  EXPECT_EQ(CountedFinalizations(), before);
  KVRelease(object);
  EXPECT_EQ(CountedFinalizations(), before + 1);
}

// Both operands are tried in either role for static and dynamic strings, and 1 as a number differs
// from 1 as text because their classes differ.
TEST(KVObject, Equality) {
  KVOwned dynamicA(KVStringCreateWithCString(nullptr, "a", kKVStringEncodingUTF8));
  KVOwned dynamicOne(KVStringCreateWithCString(nullptr, "1", kKVStringEncodingUTF8));
  int32_t one = 1;
  KVOwned number1(KVNumberCreate(nullptr, kKVNumberSInt32Type, &one));
  KVOwned number1b(KVNumberCreate(nullptr, kKVNumberSInt32Type, &one));
  KVOwned counted1(CreateCounted(7));
  KVOwned counted1b(CreateCounted(7));
  KVOwned counted2(CreateCounted(8));
  // 30 February has to be accepted as given: if creation returned null, the two equal dates below
  // would compare as null with null, which is false.
  KVOwned date(KVDateCreate(nullptr, 2024, 2, 30, 0, 0, 0));
  KVOwned dateSame(KVDateCreate(nullptr, 2024, 2, 30, 0, 0, 0));
  KVOwned dateOther(KVDateCreate(nullptr, 2024, 2, 30, 0, 0, 1));

  struct Case {
    const char *what;
    KVTypeRef a, b;
    bool equal;
  };
  const Case cases[] = {
      {"an object with itself", number1.get(), number1.get(), true},
      {"null with null", nullptr, nullptr, false},
      {"null with an object", nullptr, number1.get(), false},
      {"static and dynamic string", KVSTR("a"), dynamicA.get(), true},
      {"dynamic and static string", dynamicA.get(), KVSTR("a"), true},
      {"strings of another text", KVSTR("A"), dynamicA.get(), false},
      {"number 1 and string 1", number1.get(), dynamicOne.get(), false},
      {"two numbers 1", number1.get(), number1b.get(), true},
      {"true and false", kKVBooleanTrue, kKVBooleanFalse, false},
      {"true and true", kKVBooleanTrue, kKVBooleanTrue, true},
      {"dates", date.get(), dateSame.get(), true},
      {"dates a second apart", date.get(), dateOther.get(), false},
      {"run-time class, same tag", counted1.get(), counted1b.get(), true},
      {"run-time class, other tag", counted1.get(), counted2.get(), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KVEqual(c.a, c.b), c.equal);
  }
}

// Without callbacks, equality falls back to identity and the hash to the low 32 bits of the
// address, so two instances alike in content are still unequal. Deep copy has no such fallback and
// fails with kTypeErr.
TEST(KVObject, ClassWithoutEqualOrHash) {
  static const KVRuntimeClass description = {0,       "Plain", nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr};
  KVTypeID id = KVRuntimeRegisterClass(&description);
  ASSERT_GE(id, 8u);
  KVOwned a(KVRuntimeCreateInstance(nullptr, id, 0));
  KVOwned b(KVRuntimeCreateInstance(nullptr, id, 0));
  ASSERT_NE(a.get(), nullptr);
  EXPECT_TRUE(KVEqual(a.get(), a.get()));
  EXPECT_FALSE(KVEqual(a.get(), b.get()));
  EXPECT_EQ(KVHash(a.get()), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a.get())));
  KVTypeRef copy = nullptr;
  EXPECT_EQ(KVLCreateDeepCopy(a.get(), &copy), kTypeErr);
  EXPECT_EQ(KVCreateDeepCopy(nullptr, a.get()), nullptr);
}

TEST(KVObject, RegistrationAndInstances) {
  static const KVRuntimeClass first = {0,       "First", nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr};
  static const KVRuntimeClass second = {0,       "Second", nullptr, nullptr, nullptr,
                                        nullptr, nullptr,  nullptr, nullptr};
  KVTypeID id1 = KVRuntimeRegisterClass(&first);
  KVTypeID id2 = KVRuntimeRegisterClass(&second);
  EXPECT_GE(id1, 8u);
  // Ids are handed out in sequence, so no other registration may come between the two calls. The
  // id2 + 1 below relies on this too, as the first id not yet taken.
  EXPECT_EQ(id2, id1 + 1);
  EXPECT_EQ(KVRuntimeRegisterClass(nullptr), kKVInvalidTypeID);

  int allocator = 0;
  // The address of a local int merely serves as a non-null allocator, which must be refused; null
  // is the one accepted here.
  EXPECT_EQ(KVRuntimeCreateInstance(reinterpret_cast<KVAllocatorRef>(&allocator), id1, 8), nullptr);
  EXPECT_EQ(KVRuntimeCreateInstance(nullptr, kKVInvalidTypeID, 8), nullptr);
  EXPECT_EQ(KVRuntimeCreateInstance(nullptr, id2 + 1, 8), nullptr);
  // Adding the header size to SIZE_MAX would wrap round to a small number, so the size has to be
  // checked before memory is requested.
  EXPECT_EQ(KVRuntimeCreateInstance(nullptr, id1, SIZE_MAX), nullptr);

  KVOwned instance(KVRuntimeCreateInstance(nullptr, id2, 16));
  ASSERT_NE(instance.get(), nullptr);
  auto *header = static_cast<KVObjectHeader *>(instance.get());
  EXPECT_EQ(header->marker, 'V');
  EXPECT_EQ(header->typeID, id2);
  EXPECT_EQ(header->count, 1);
}

// These values are fixed numbers, so any change to a hash function shows up here even if equal
// objects still hash alike.
TEST(KVObject, GoldenHashes) {
  int64_t zero = 0;
  KVOwned numberZero(KVNumberCreate(nullptr, kKVNumberSInt64Type, &zero));
  KVOwned emptyData(KVDataCreate(nullptr, nullptr, 0));
  KVOwned emptyString(KVStringCreateMutable(nullptr));
  // The seconds are -1 on purpose: the field is signed and enters the sum as it is, 2001 + 1 + 1 +
  // 23 + 59 - 1 = 2084.
  KVOwned date(KVDateCreate(nullptr, 2001, 1, 1, 23, 59, -1));
  KVOwned array(KVArrayCreate(nullptr, nullptr, 0, &kKVTypeArrayCallBacks));
  KVArrayAppendValue(array.get(), KVSTR("x"));
  KVArrayAppendValue(array.get(), KVSTR("y"));
  KVOwned dictionary(KVDictionaryCreateStandard());
  KVDictionarySetValue(dictionary.get(), KVSTR("k"), kKVBooleanTrue);

  struct Case {
    const char *what;
    KVTypeRef object;
    uint32_t hash;
  };
  // FNV-1 over no bytes leaves its starting value, so the three empty objects share one hash.
  // Containers hash to their count alone, two for the array and one for the dictionary, whatever
  // they hold.
  const Case cases[] = {
      {"empty static string", KVSTR(""), 0x811C9DC5u},
      {"empty dynamic string", emptyString.get(), 0x811C9DC5u},
      {"empty data", emptyData.get(), 0x811C9DC5u},
      {"string a", KVSTR("a"), 0x050C5D7Eu},
      {"number 0", numberZero.get(), 0x2AEAA2ABu},
      {"date: sum of fields", date.get(), 2001u + 1 + 1 + 23 + 59 - 1},
      {"array: count", array.get(), 2u},
      {"dictionary: count", dictionary.get(), 1u},
      {"boolean: pointer", kKVBooleanTrue,
       static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kKVBooleanTrue))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KVHash(c.object), c.hash);
  }
}

// Data and text over the same two bytes share a hash although their classes differ, so a matching
// hash alone does not prove equality.
TEST(KVObject, EqualObjectsHashAlike) {
  KVOwned data(KVDataCreate(nullptr, "ab", 2));
  KVOwned text(KVStringCreateWithCString(nullptr, "ab", kKVStringEncodingUTF8));
  EXPECT_EQ(KVHash(data.get()), KVHash(text.get()));  // the same FNV-1 over the same bytes
  EXPECT_EQ(KVHash(text.get()), KVHash(KVSTR("ab")));
  int64_t big = INT64_MIN + 5;
  KVOwned n1(KVNumberCreate(nullptr, kKVNumberSInt64Type, &big));
  KVOwned n2(KVNumberCreate(nullptr, kKVNumberSInt64Type, &big));
  EXPECT_EQ(KVHash(n1.get()), KVHash(n2.get()));
}

TEST(KVObject, DeepCopyOfATree) {
  int32_t seven = 7;
  KVOwned number(KVNumberCreate(nullptr, kKVNumberSInt32Type, &seven));
  KVOwned data(KVDataCreate(nullptr, "\x01\x02\x03", 3));
  KVOwned date(KVDateCreate(nullptr, 2024, 6, 1, 12, 0, 0));
  KVOwned inner(KVArrayCreate(nullptr, nullptr, 0, &kKVTypeArrayCallBacks));
  KVArrayAppendValue(inner.get(), number.get());
  KVArrayAppendValue(inner.get(), kKVBooleanFalse);
  // Created with 3 but filled with four pairs; the fourth, name, is read back from the copy below,
  // so 3 is no upper limit.
  KVOwned tree(KVDictionaryCreateMutable(nullptr, 3, &kKVTypeDictionaryKeyCallBacks,
                                         &kKVTypeDictionaryValueCallBacks));
  KVDictionarySetValue(tree.get(), KVSTR("list"), inner.get());
  KVDictionarySetValue(tree.get(), KVSTR("data"), data.get());
  KVDictionarySetValue(tree.get(), KVSTR("date"), date.get());
  KVDictionarySetValue(tree.get(), KVSTR("name"), KVSTR("base"));

  KVOwned copy(KVCreateDeepCopy(nullptr, tree.get()));
  ASSERT_NE(copy.get(), nullptr);
  EXPECT_NE(copy.get(), tree.get());
  EXPECT_TRUE(KVEqual(copy.get(), tree.get()));

  // Every object is new, except the booleans; a static string's copy is dynamic.
  KVTypeRef list = KVDictionaryGetValue(copy.get(), KVSTR("list"));
  EXPECT_NE(list, inner.get());
  EXPECT_NE(KVArrayGetValueAtIndex(list, 0), number.get());
  EXPECT_EQ(KVArrayGetValueAtIndex(list, 1), kKVBooleanFalse);
  KVTypeRef name = KVDictionaryGetValue(copy.get(), KVSTR("name"));
  EXPECT_EQ(RetainCountOf(name), 1);
  // Appending proves the copied string is mutable and separate from the literal it came from. It
  // has to follow the KVEqual check above, since it makes the two trees differ.
  EXPECT_EQ(KVStringAppendCString(name, "-copy", kKVStringEncodingUTF8), kNoErr);
  EXPECT_STREQ(KVStringGetCStringPtr(KVSTR("base"), kKVStringEncodingUTF8), "base");
  EXPECT_EQ(RetainCountOf(number.get()), 2);  // held by us and by inner only
  EXPECT_FALSE(KVEqual(copy.get(), tree.get()));
}

// The counted class cannot be deep-copied, so a container holding it fails as a whole. The inner
// block ends before the last check so that its owners have let go by then.
TEST(KVObject, DeepCopyFailureReleasesThePartialCopy) {
  int64_t before = CountedFinalizations();
  {
    KVOwned counted(CreateCounted(3));
    KVOwned array(KVArrayCreate(nullptr, nullptr, 0, &kKVTypeArrayCallBacks));
    // This element comes before the one that fails, so a partly filled copy exists when the error
    // occurs.
    KVArrayAppendValue(array.get(), KVSTR("copied first"));
    KVArrayAppendValue(array.get(), counted.get());
    KVTypeRef copy = nullptr;
    EXPECT_EQ(KVLCreateDeepCopy(array.get(), &copy), kTypeErr);
    EXPECT_EQ(copy, nullptr);

    KVOwned dictionary(KVDictionaryCreateStandard());
    KVDictionarySetValue(dictionary.get(), KVSTR("a"), KVSTR("b"));
    KVDictionarySetValue(dictionary.get(), KVSTR("counted"), counted.get());
    EXPECT_EQ(KVLCreateDeepCopy(dictionary.get(), &copy), kTypeErr);
    EXPECT_EQ(KVCreateDeepCopy(nullptr, dictionary.get()), nullptr);
    // Three references: counted itself, the array and the dictionary. A failed copy that kept one
    // of its own would make it four.
    EXPECT_EQ(RetainCountOf(counted.get()), 3);
  }
  // Exactly one more: the counted object was finalized once, with no leaked reference keeping it
  // alive.
  EXPECT_EQ(CountedFinalizations(), before + 1);
}

}  // namespace
