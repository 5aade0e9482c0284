/*
 * Checks the local notification center on one thread: which observers a post reaches, in what
 * order, and what a shutdown does to posts, observers and the handle itself. Callbacks are plain
 * functions, so what they see travels through the context pointer into a struct on the test's
 * stack. Delivery happens inside the post call, which lets each test check those structs right
 * after posting. A handle is good until the shutdown; after that it is refused, and the getter has
 * to be called again for a new center.
 */
#include "core/loop/notify_center.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/kv/kv.h"
#include "core/kv/kv_errors.h"

namespace {

// What one observer saw: the names, in order.
struct Seen {
  // The names pile up over all calls, while the other fields hold only the latest call.
  std::vector<std::string> names;
  NotifyCenterRef center = nullptr;
  KVTypeRef lastObject = nullptr;
  KVTypeRef lastUserInfo = nullptr;
};

void Record(NotifyCenterRef center, void *context, KVStringRef name, KVTypeRef object, KVTypeRef userInfo) {
  auto *seen = static_cast<Seen *>(context);
  seen->center = center;
  // The text is copied into a std::string, so the posted name may be released after the call, as
  // the filter test does.
  seen->names.push_back(name ? KVStringGetCStringPtr(name, kKVStringEncodingUTF8) : "(null)");
  // These pointers are stored without a retain; they are good for comparing, not for use after the
  // poster's release.
  seen->lastObject = object;
  seen->lastUserInfo = userInfo;
}

// Each test gets a center without observers from earlier tests, because TearDown shuts the last
// one down. The contexts live in the test body and are gone by then, so nothing may post between
// the end of the body and the shutdown.
class LocalCenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    center_ = NotifyCenter_GetLocalCenter();
    ASSERT_NE(center_, nullptr);
  }
  void TearDown() override { NotifyCenter_Shutdown(); }
  NotifyCenterRef center_ = nullptr;
};

TEST_F(LocalCenterTest, OneCenterPerProcessUntilShutdown) {
  EXPECT_EQ(NotifyCenter_GetLocalCenter(), center_);
}

TEST_F(LocalCenterTest, PostCallsMatchingObserversBeforeReturningInOrderAdded) {
  std::vector<std::string> order;
  struct Tagged {
    std::vector<std::string> *order;
    const char *tag;
  } first{&order, "first"}, second{&order, "second"};
  // The lambda captures nothing, so it converts to the callback's function pointer type; the tag
  // has to come in through the context.
  auto tagged = [](NotifyCenterRef, void *context, KVStringRef, KVTypeRef, KVTypeRef) {
    auto *t = static_cast<Tagged *>(context);
    t->order->push_back(t->tag);
  };
  NotifyCenter_AddObserver(center_, &first, tagged, nullptr, nullptr);
  NotifyCenter_AddObserver(center_, &second, tagged, nullptr, nullptr);
  EXPECT_EQ(NotifyCenter_PostNotification(center_, KVSTR("x"), nullptr, nullptr), kNoErr);
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

TEST_F(LocalCenterTest, FiltersOnNameAndObject) {
  // Two equal strings that are different objects: the local center matches
  // the object by identity only.
  KVStringRef object = KVStringCreateWithCString(nullptr, "thing", kKVStringEncodingUTF8);
  KVStringRef equalObject = KVStringCreateWithCString(nullptr, "thing", kKVStringEncodingUTF8);
  // The test depends on two separate objects. If equal strings shared one object, the post with
  // equalObject would match the object filters too.
  ASSERT_NE(object, equalObject);
  Seen anything, nameA, nameLowerA, objectOnly, both;
  NotifyCenter_AddObserver(center_, &anything, Record, nullptr, nullptr);
  NotifyCenter_AddObserver(center_, &nameA, Record, KVSTR("A"), nullptr);
  NotifyCenter_AddObserver(center_, &nameLowerA, Record, KVSTR("a"), nullptr);
  NotifyCenter_AddObserver(center_, &objectOnly, Record, nullptr, object);
  NotifyCenter_AddObserver(center_, &both, Record, KVSTR("A"), object);

  struct Case {
    const char *name;
    KVTypeRef object;
  } posts[] = {{"A", nullptr}, {"a", nullptr}, {"A", equalObject}, {"A", object}, {"b", object}};
  for (const Case &post : posts) {
    KVStringRef name = KVStringCreateWithCString(nullptr, post.name, kKVStringEncodingUTF8);
    EXPECT_EQ(NotifyCenter_PostNotification(center_, name, post.object, nullptr), kNoErr);
    KVRelease(name);
  }
  using Names = std::vector<std::string>;
  // A null filter matches everything, so this observer sees all five posts, also those with a null
  // object.
  EXPECT_EQ(anything.names, (Names{"A", "a", "A", "A", "b"}));
  // Names match by content and case: the posted "A" is a newly made string, not the KVSTR used for
  // the filter, and "a" does not count.
  EXPECT_EQ(nameA.names, (Names{"A", "A", "A"}));
  EXPECT_EQ(nameLowerA.names, (Names{"a"}));
  // Only the last two posts carry the same object; the third carries the equal one and is left
  // out.
  EXPECT_EQ(objectOnly.names, (Names{"A", "b"}));
  // Both filters must hold: of the five posts only the fourth has the name "A" together with this
  // object.
  EXPECT_EQ(both.names, (Names{"A"}));
  EXPECT_EQ(both.lastObject, object);
  EXPECT_EQ(both.center, center_);
  KVRelease(object);
  KVRelease(equalObject);
}

TEST_F(LocalCenterTest, UserInfoIsPassedAsPosted) {
  Seen seen;
  NotifyCenter_AddObserver(center_, &seen, Record, KVSTR("n"), nullptr);
  KVDictionaryRef info = KVDictionaryCreateStandard();
  EXPECT_EQ(NotifyCenter_PostNotification(center_, KVSTR("n"), nullptr, info), kNoErr);
  EXPECT_EQ(seen.lastUserInfo, info);
  KVRelease(info);
}

struct Adder {
  NotifyCenterRef center = nullptr;
  Seen added;
  int calls = 0;
};

TEST_F(LocalCenterTest, AnObserverAddedDuringADeliveryWaitsForTheNextPost) {
  Adder adder;
  adder.center = center_;
  NotifyCenter_AddObserver(
      center_, &adder,
      [](NotifyCenterRef center, void *context, KVStringRef, KVTypeRef, KVTypeRef) {
        auto *a = static_cast<Adder *>(context);
        // The count limits the adding to the first delivery, so the second post runs with just one
        // added observer.
        if (a->calls++ == 0) NotifyCenter_AddObserver(center, &a->added, Record, nullptr, nullptr);
      },
      nullptr, nullptr);
  NotifyCenter_PostNotification(center_, KVSTR("one"), nullptr, nullptr);
  EXPECT_TRUE(adder.added.names.empty());
  NotifyCenter_PostNotification(center_, KVSTR("two"), nullptr, nullptr);
  EXPECT_EQ(adder.added.names, std::vector<std::string>{"two"});
}

TEST_F(LocalCenterTest, ACenterThatWasShutDownIsRefusedAndANewOneStartsEmpty) {
  Seen seen;
  NotifyCenter_AddObserver(center_, &seen, Record, nullptr, nullptr);
  NotifyCenter_Shutdown();
  EXPECT_EQ(NotifyCenter_PostNotification(center_, KVSTR("late"), nullptr, nullptr), kBadReferenceErr);
  NotifyCenter_AddObserver(center_, &seen, Record, nullptr, nullptr);  // does nothing
  NotifyCenterRef fresh = NotifyCenter_GetLocalCenter();
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(NotifyCenter_PostNotification(fresh, KVSTR("new"), nullptr, nullptr), kNoErr);
  // One empty list covers three things: the late post was not delivered, the second AddObserver
  // did not register, and the new center did not take over the old center's observers.
  EXPECT_TRUE(seen.names.empty());
}

TEST_F(LocalCenterTest, ShutdownInsideACallbackLetsTheDeliveryFinish) {
  Seen before, after;
  NotifyCenter_AddObserver(center_, &before, Record, nullptr, nullptr);
  NotifyCenter_AddObserver(
      center_, nullptr,
      [](NotifyCenterRef, void *, KVStringRef, KVTypeRef, KVTypeRef) { NotifyCenter_Shutdown(); }, nullptr,
      nullptr);
  // Added behind the observer that shuts down, so its turn comes when the center is already
  // closed; it still gets "bye".
  NotifyCenter_AddObserver(center_, &after, Record, nullptr, nullptr);
  EXPECT_EQ(NotifyCenter_PostNotification(center_, KVSTR("bye"), nullptr, nullptr), kNoErr);
  EXPECT_EQ(before.names, std::vector<std::string>{"bye"});
  EXPECT_EQ(after.names, std::vector<std::string>{"bye"});
  EXPECT_EQ(NotifyCenter_PostNotification(center_, KVSTR("again"), nullptr, nullptr), kBadReferenceErr);
}

TEST(NotifyCenterArguments, InvalidCentersAreRefused) {
  EXPECT_EQ(NotifyCenter_PostNotification(nullptr, KVSTR("x"), nullptr, nullptr), kBadReferenceErr);
  // The refusal must come from looking at the contents, as the pointer is neither null nor
  // unreadable.
  uint32_t notACenter[16] = {};
  EXPECT_EQ(NotifyCenter_PostNotification(reinterpret_cast<NotifyCenterRef>(notACenter), KVSTR("x"), nullptr,
                                          nullptr),
            kBadReferenceErr);
  NotifyCenter_AddObserver(nullptr, nullptr, Record, nullptr, nullptr);  // does nothing
}

}  // namespace
