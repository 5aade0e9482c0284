#include <gtest/gtest.h>

#include <cstdint>

#include "core/kv/kv.h"
#include "tests/support/kv_counted.h"
#include "tests/support/kv_owned.h"

namespace {

// Releases an object at the end of a scope.
TEST(KVObject, InvalidHeadersFailValidationEverywhere) {
  struct Case {
    const char *what;
    KVObjectHeader header;
  };
  const Case cases[] = {
      {"freed marker", {'f', 0, 1}},
      {"freed marker, class kept", {'f', kKVStringTypeID, 1}},
      {"live marker, class 0", {'V', 0, 1}},
      {"unregistered class", {'V', 250, 1}},
      {"lower-case marker", {'v', kKVNumberTypeID, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    KVObjectHeader header = c.header;
    KVTypeID id = 99;
    EXPECT_EQ(KVGetTypeID(&header), kKVInvalidTypeID);
    EXPECT_EQ(KVLGetTypeID(&header, &id), kBadReferenceErr);
    EXPECT_EQ(id, 99u);
    EXPECT_EQ(KVRetain(&header), nullptr);
    KVRelease(&header);
    EXPECT_EQ(header.count, 1);
    EXPECT_FALSE(KVEqual(&header, &header));
    EXPECT_EQ(KVHash(&header), 0u);
    EXPECT_EQ(KVCreateDeepCopy(nullptr, &header), nullptr);
    EXPECT_EQ(KVStringGetLength(&header), 0);
    EXPECT_EQ(KVDictionaryGetValue(&header, KVSTR("k")), nullptr);
  }
  EXPECT_EQ(KVGetTypeID(nullptr), kKVInvalidTypeID);
  EXPECT_EQ(KVRetain(nullptr), nullptr);
  KVRelease(nullptr);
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

TEST(KVObject, CountReachingStaticCountStaysThere) {
  KVObjectHeader header = {'V', kKVBooleanTypeID, kKVStaticCount - 1};
  KVRetain(&header);
  EXPECT_EQ(header.count, kKVStaticCount);
  KVRetain(&header);
  KVRelease(&header);
  KVRelease(&header);
  EXPECT_EQ(header.count, kKVStaticCount);
}

TEST(KVObject, TypeIDsOfTheBuiltInClasses) {
  EXPECT_EQ(KVArrayGetTypeID(), 1u);
  EXPECT_EQ(KVBooleanGetTypeID(), 2u);
  EXPECT_EQ(KVDataGetTypeID(), 3u);
  EXPECT_EQ(KVDateGetTypeID(), 4u);
  EXPECT_EQ(KVDictionaryGetTypeID(), 5u);
  EXPECT_EQ(KVNumberGetTypeID(), 6u);
  EXPECT_EQ(KVStringGetTypeID(), 7u);

  Owned number(KVDateCreate(nullptr, 2024, 1, 2, 3, 4, 5));
  KVTypeID id = 0;
  EXPECT_EQ(KVLGetTypeID(number.object, &id), kNoErr);
  EXPECT_EQ(id, kKVDateTypeID);
  EXPECT_EQ(KVGetTypeID(kKVBooleanTrue), kKVBooleanTypeID);
  EXPECT_EQ(KVGetTypeID(KVSTR("x")), kKVStringTypeID);
}

TEST(KVObject, StaticObjectsAreNeverCounted) {
  KVTypeRef statics[] = {kKVBooleanTrue, kKVBooleanFalse, KVSTR("station"), KVSTR("")};
  for (KVTypeRef object : statics) {
    EXPECT_EQ(RetainCountOf(object), kKVStaticCount);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(KVRetain(object), object);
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

TEST(KVObject, Equality) {
  Owned dynamicA(KVStringCreateWithCString(nullptr, "a", kKVStringEncodingUTF8));
  Owned dynamicOne(KVStringCreateWithCString(nullptr, "1", kKVStringEncodingUTF8));
  int32_t one = 1;
  Owned number1(KVNumberCreate(nullptr, kKVNumberSInt32Type, &one));
  Owned number1b(KVNumberCreate(nullptr, kKVNumberSInt32Type, &one));
  Owned counted1(CreateCounted(7));
  Owned counted1b(CreateCounted(7));
  Owned counted2(CreateCounted(8));
  Owned date(KVDateCreate(nullptr, 2024, 2, 30, 0, 0, 0));
  Owned dateSame(KVDateCreate(nullptr, 2024, 2, 30, 0, 0, 0));
  Owned dateOther(KVDateCreate(nullptr, 2024, 2, 30, 0, 0, 1));

  struct Case {
    const char *what;
    KVTypeRef a, b;
    bool equal;
  };
  const Case cases[] = {
      {"an object with itself", number1.object, number1.object, true},
      {"null with null", nullptr, nullptr, false},
      {"null with an object", nullptr, number1.object, false},
      {"static and dynamic string", KVSTR("a"), dynamicA.object, true},
      {"dynamic and static string", dynamicA.object, KVSTR("a"), true},
      {"strings of another text", KVSTR("A"), dynamicA.object, false},
      {"number 1 and string 1", number1.object, dynamicOne.object, false},
      {"two numbers 1", number1.object, number1b.object, true},
      {"true and false", kKVBooleanTrue, kKVBooleanFalse, false},
      {"true and true", kKVBooleanTrue, kKVBooleanTrue, true},
      {"dates", date.object, dateSame.object, true},
      {"dates a second apart", date.object, dateOther.object, false},
      {"run-time class, same tag", counted1.object, counted1b.object, true},
      {"run-time class, other tag", counted1.object, counted2.object, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KVEqual(c.a, c.b), c.equal);
  }
}

TEST(KVObject, ClassWithoutEqualOrHash) {
  static const KVRuntimeClass description = {0,       "Plain", nullptr, nullptr, nullptr,
                                             nullptr, nullptr, nullptr, nullptr};
  KVTypeID id = KVRuntimeRegisterClass(&description);
  ASSERT_GE(id, 8u);
  Owned a(KVRuntimeCreateInstance(nullptr, id, 0));
  Owned b(KVRuntimeCreateInstance(nullptr, id, 0));
  ASSERT_NE(a.object, nullptr);
  EXPECT_TRUE(KVEqual(a.object, a.object));
  EXPECT_FALSE(KVEqual(a.object, b.object));
  EXPECT_EQ(KVHash(a.object), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a.object)));
  KVTypeRef copy = nullptr;
  EXPECT_EQ(KVLCreateDeepCopy(a.object, &copy), kTypeErr);
  EXPECT_EQ(KVCreateDeepCopy(nullptr, a.object), nullptr);
}

TEST(KVObject, RegistrationAndInstances) {
  static const KVRuntimeClass first = {0,       "First", nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr};
  static const KVRuntimeClass second = {0,       "Second", nullptr, nullptr, nullptr,
                                        nullptr, nullptr,  nullptr, nullptr};
  KVTypeID id1 = KVRuntimeRegisterClass(&first);
  KVTypeID id2 = KVRuntimeRegisterClass(&second);
  EXPECT_GE(id1, 8u);
  EXPECT_EQ(id2, id1 + 1);
  EXPECT_EQ(KVRuntimeRegisterClass(nullptr), kKVInvalidTypeID);

  int allocator = 0;
  EXPECT_EQ(KVRuntimeCreateInstance(reinterpret_cast<KVAllocatorRef>(&allocator), id1, 8), nullptr);
  EXPECT_EQ(KVRuntimeCreateInstance(nullptr, kKVInvalidTypeID, 8), nullptr);
  EXPECT_EQ(KVRuntimeCreateInstance(nullptr, id2 + 1, 8), nullptr);
  EXPECT_EQ(KVRuntimeCreateInstance(nullptr, id1, SIZE_MAX), nullptr);

  Owned instance(KVRuntimeCreateInstance(nullptr, id2, 16));
  ASSERT_NE(instance.object, nullptr);
  auto *header = static_cast<KVObjectHeader *>(instance.object);
  EXPECT_EQ(header->marker, 'V');
  EXPECT_EQ(header->typeID, id2);
  EXPECT_EQ(header->count, 1);
}

TEST(KVObject, GoldenHashes) {
  int64_t zero = 0;
  Owned numberZero(KVNumberCreate(nullptr, kKVNumberSInt64Type, &zero));
  Owned emptyData(KVDataCreate(nullptr, nullptr, 0));
  Owned emptyString(KVStringCreateMutable(nullptr));
  Owned date(KVDateCreate(nullptr, 2001, 1, 1, 23, 59, -1));
  Owned array(KVArrayCreate(nullptr, nullptr, 0, &kKVTypeArrayCallBacks));
  KVArrayAppendValue(array.object, KVSTR("x"));
  KVArrayAppendValue(array.object, KVSTR("y"));
  Owned dictionary(KVDictionaryCreateMutable(nullptr, 0, &kKVTypeDictionaryKeyCallBacks,
                                             &kKVTypeDictionaryValueCallBacks));
  KVDictionarySetValue(dictionary.object, KVSTR("k"), kKVBooleanTrue);

  struct Case {
    const char *what;
    KVTypeRef object;
    uint32_t hash;
  };
  const Case cases[] = {
      {"empty static string", KVSTR(""), 0x811C9DC5u},
      {"empty dynamic string", emptyString.object, 0x811C9DC5u},
      {"empty data", emptyData.object, 0x811C9DC5u},
      {"string a", KVSTR("a"), 0x050C5D7Eu},
      {"number 0", numberZero.object, 0x2AEAA2ABu},
      {"date: sum of fields", date.object, 2001u + 1 + 1 + 23 + 59 - 1},
      {"array: count", array.object, 2u},
      {"dictionary: count", dictionary.object, 1u},
      {"boolean: pointer", kKVBooleanTrue,
       static_cast<uint32_t>(reinterpret_cast<uintptr_t>(kKVBooleanTrue))},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KVHash(c.object), c.hash);
  }
}

TEST(KVObject, EqualObjectsHashAlike) {
  Owned data(KVDataCreate(nullptr, "ab", 2));
  Owned text(KVStringCreateWithCString(nullptr, "ab", kKVStringEncodingUTF8));
  EXPECT_EQ(KVHash(data.object), KVHash(text.object));  // the same FNV-1 over the same bytes
  EXPECT_EQ(KVHash(text.object), KVHash(KVSTR("ab")));
  int64_t big = INT64_MIN + 5;
  Owned n1(KVNumberCreate(nullptr, kKVNumberSInt64Type, &big));
  Owned n2(KVNumberCreate(nullptr, kKVNumberSInt64Type, &big));
  EXPECT_EQ(KVHash(n1.object), KVHash(n2.object));
}

TEST(KVObject, DeepCopyOfATree) {
  int32_t seven = 7;
  Owned number(KVNumberCreate(nullptr, kKVNumberSInt32Type, &seven));
  Owned data(KVDataCreate(nullptr, "\x01\x02\x03", 3));
  Owned date(KVDateCreate(nullptr, 2024, 6, 1, 12, 0, 0));
  Owned inner(KVArrayCreate(nullptr, nullptr, 0, &kKVTypeArrayCallBacks));
  KVArrayAppendValue(inner.object, number.object);
  KVArrayAppendValue(inner.object, kKVBooleanFalse);
  Owned tree(KVDictionaryCreateMutable(nullptr, 3, &kKVTypeDictionaryKeyCallBacks,
                                       &kKVTypeDictionaryValueCallBacks));
  KVDictionarySetValue(tree.object, KVSTR("list"), inner.object);
  KVDictionarySetValue(tree.object, KVSTR("data"), data.object);
  KVDictionarySetValue(tree.object, KVSTR("date"), date.object);
  KVDictionarySetValue(tree.object, KVSTR("name"), KVSTR("base"));

  Owned copy(KVCreateDeepCopy(nullptr, tree.object));
  ASSERT_NE(copy.object, nullptr);
  EXPECT_NE(copy.object, tree.object);
  EXPECT_TRUE(KVEqual(copy.object, tree.object));

  // Every object is new, except the booleans; a static string's copy is dynamic.
  KVTypeRef list = KVDictionaryGetValue(copy.object, KVSTR("list"));
  EXPECT_NE(list, inner.object);
  EXPECT_NE(KVArrayGetValueAtIndex(list, 0), number.object);
  EXPECT_EQ(KVArrayGetValueAtIndex(list, 1), kKVBooleanFalse);
  KVTypeRef name = KVDictionaryGetValue(copy.object, KVSTR("name"));
  EXPECT_EQ(RetainCountOf(name), 1);
  EXPECT_EQ(KVStringAppendCString(name, "-copy", kKVStringEncodingUTF8), kNoErr);
  EXPECT_STREQ(KVStringGetCStringPtr(KVSTR("base"), kKVStringEncodingUTF8), "base");
  EXPECT_EQ(RetainCountOf(number.object), 2);  // held by us and by inner only
  EXPECT_FALSE(KVEqual(copy.object, tree.object));
}

TEST(KVObject, DeepCopyFailureReleasesThePartialCopy) {
  int64_t before = CountedFinalizations();
  {
    Owned counted(CreateCounted(3));
    Owned array(KVArrayCreate(nullptr, nullptr, 0, &kKVTypeArrayCallBacks));
    KVArrayAppendValue(array.object, KVSTR("copied first"));
    KVArrayAppendValue(array.object, counted.object);
    KVTypeRef copy = nullptr;
    EXPECT_EQ(KVLCreateDeepCopy(array.object, &copy), kTypeErr);
    EXPECT_EQ(copy, nullptr);

    Owned dictionary(KVDictionaryCreateMutable(nullptr, 0, &kKVTypeDictionaryKeyCallBacks,
                                               &kKVTypeDictionaryValueCallBacks));
    KVDictionarySetValue(dictionary.object, KVSTR("a"), KVSTR("b"));
    KVDictionarySetValue(dictionary.object, KVSTR("counted"), counted.object);
    EXPECT_EQ(KVLCreateDeepCopy(dictionary.object, &copy), kTypeErr);
    EXPECT_EQ(KVCreateDeepCopy(nullptr, dictionary.object), nullptr);
    EXPECT_EQ(RetainCountOf(counted.object), 3);
  }
  EXPECT_EQ(CountedFinalizations(), before + 1);
}

}  // namespace
