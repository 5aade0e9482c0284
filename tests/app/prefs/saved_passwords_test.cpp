/*
 * Checks how base station passwords are saved, found, listed and deleted, using temporary user
 * folders. An item built from a station's hardware address and name acts both as the record to
 * save and as the query to find or delete it. The address decides which record is meant, while the
 * name is just a label that the last save replaces. The fixture's helpers turn items, lists and
 * errors into plain strings, so one comparison covers a success or a failure. The last test goes
 * through a session, which supplies the address and name itself.
 */
#include "app/prefs/saved_passwords.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/base/four_char_code.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/stores/password_store.h"
#include "station/session/base_station_config_win.h"
#include "tests/support/session_test_peer.h"
#include "tests/support/temp_user_folders.h"

namespace {

using four_char_codes::C;

const uint8_t kOffice[6] = {0x00, 0x11, 0x22, 0xAA, 0xBB, 0xCC};
const uint8_t kDen[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x01};

// The extractor hands over a malloc'd copy that must be freed here. A missing field becomes
// "<missing>", so a comparison fails with readable text rather than on a null pointer.
std::string Text(KVTypeRef object, uint32_t code) {
  char *text = nullptr;
  if (KVExtractFormatted(object, &text, "%kC:utf8", code) != kNoErr) return "<missing>";
  std::string result(text);
  free(text);
  return result;
}

class SavedPasswords : public ::testing::Test {
 protected:
  // A failed build is recorded but does not stop the test; the returned holder is then empty.
  KVOwned Item(const uint8_t *mac, const char *name) {
    KVDictionaryRef item = nullptr;
    EXPECT_EQ(MakeBaseStationPasswordItem(mac, name, &item), 0);
    return KVOwned(item);
  }
  // The holder is often a temporary: String("x").get() stays valid until the end of the full
  // expression, which is long enough for the call it is passed to.
  static KVOwned String(const char *text) {
    return KVOwned(KVStringCreateWithCString(nullptr, text, kKVStringEncodingUTF8));
  }
  // "<labl>/<acct>" of each saved item of the stations' service.
  static std::string List() {
    KVArrayRef items = nullptr;
    EXPECT_EQ(ListSavedPasswords(KVSTR("Wendock Base Station"), &items), 0);
    // Takes over the array so that it is released on return. The entries read in the loop are
    // borrowed from it and need no release of their own.
    KVOwned owned(items);
    std::string out;
    // Entries are joined in the order the list gives them, without sorting, so the tests also pin
    // that order.
    for (int32_t i = 0; i < KVArrayGetCount(items); ++i) {
      KVTypeRef entry = KVArrayGetValueAtIndex(items, i);
      out += (out.empty() ? "" : " ") + Text(entry, C("labl")) + "/" + Text(entry, C("acct"));
    }
    return out;
  }
  // Gives either the password or "error <number>", so an unexpected error shows its code in the
  // failure message.
  static std::string Found(KVTypeRef item) {
    KVStringRef password = nullptr;
    const int32_t err = FindSavedPassword(item, &password);
    if (err) return "error " + std::to_string(err);
    KVOwned owned(password);
    // The characters belong to the string that owned releases. The std::string result is built
    // from them before that happens, so no dangling pointer leaves the function.
    return KVStringGetCStringPtr(password, kKVStringEncodingUTF8);
  }

  TempUserFolders folders;
};

TEST_F(SavedPasswords, ItemOfAStation) {
  KVOwned item = Item(kOffice, "Office");
  EXPECT_EQ(Text(item.get(), C("labl")), "Office");
  // The account is the address as upper-case hex pairs with colons. The search depends on this
  // text, so a change of format would orphan passwords already saved.
  EXPECT_EQ(Text(item.get(), C("acct")), "00:11:22:AA:BB:CC");
  EXPECT_EQ(Text(item.get(), C("svce")), "Wendock Base Station");
  EXPECT_EQ(Text(item.get(), C("desc")), "Wendock base station password");

  // An address of zeros identifies no station. It is refused and the output stays null, so that
  // stations with unknown addresses cannot share one record.
  const uint8_t zero[6] = {};
  KVDictionaryRef none = nullptr;
  EXPECT_EQ(MakeBaseStationPasswordItem(zero, "Office", &none), kBadReferenceErr);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(MakeBaseStationPasswordItem(kOffice, "Office", nullptr), kParamErr);
}

TEST_F(SavedPasswords, SavingAgainKeepsOneItemWithTheLastName) {
  // first and second have the same address under different names, so the third save below has to
  // update the first record instead of adding one.
  KVOwned first = Item(kOffice, "Office"), second = Item(kOffice, "Upstairs"), den = Item(kDen, "Den");
  ASSERT_EQ(AddSavedPassword(first.get(), String("walnut").get()), 0);
  ASSERT_EQ(AddSavedPassword(den.get(), String("den password").get()), 0);
  ASSERT_EQ(AddSavedPassword(second.get(), String("pecan").get()), 0);
  EXPECT_EQ(List(), "Den/02:00:00:00:00:01 Upstairs/00:11:22:AA:BB:CC");
  EXPECT_EQ(Found(first.get()), "pecan");  // the name does not take part in the search
  EXPECT_EQ(Found(den.get()), "den password");
}

TEST_F(SavedPasswords, PasswordsComeBackByteForByte) {
  KVOwned item = Item(kOffice, "B\xC3\xBCro");
  // Covers UTF-8 sequences of two, three and four bytes, a lone space that trimming would lose,
  // and a single character. Each save replaces the one before, which is why one item is left at
  // the end.
  for (const char *password : {"p\xC3\xA4ss w\xC3\xB6rd \xE2\x82\xAC \xF0\x9F\x94\x91", " ", "x"}) {
    ASSERT_EQ(AddSavedPassword(item.get(), String(password).get()), 0);
    EXPECT_EQ(Found(item.get()), password);
  }
  EXPECT_EQ(List(), "B\xC3\xBCro/00:11:22:AA:BB:CC");
}

TEST_F(SavedPasswords, DeletingAndWhatIsNotThere) {
  KVOwned office = Item(kOffice, "Office"), den = Item(kDen, "Den");
  // Deleting nothing counts as success, whereas finding nothing gives kRangeErr; callers can
  // delete without looking first.
  EXPECT_EQ(DeleteSavedPasswords(office.get()), 0);  // none saved
  EXPECT_EQ(Found(office.get()), "error " + std::to_string(kRangeErr));
  ASSERT_EQ(AddSavedPassword(office.get(), String("walnut").get()), 0);
  ASSERT_EQ(AddSavedPassword(den.get(), String("pecan").get()), 0);
  EXPECT_EQ(DeleteSavedPasswords(office.get()), 0);
  EXPECT_EQ(Found(office.get()), "error " + std::to_string(kRangeErr));
  EXPECT_EQ(Found(den.get()), "pecan");

  KVStringRef password = nullptr;
  EXPECT_EQ(FindSavedPassword(nullptr, &password), kParamErr);
  EXPECT_EQ(FindSavedPassword(office.get(), nullptr), kParamErr);
  EXPECT_EQ(DeleteSavedPasswords(nullptr), kParamErr);
  EXPECT_EQ(AddSavedPassword(office.get(), nullptr), kParamErr);
  KVArrayRef items = nullptr;
  EXPECT_EQ(ListSavedPasswords(KVSTR(""), &items), kParamErr);
  EXPECT_EQ(ListSavedPasswords(KVSTR("Wendock Base Station"), nullptr), kParamErr);
  // An empty dictionary is not null, so it passes a plain null check and has to fail later, for
  // want of the account and service. The exact error is left open.
  KVOwned partial(KVDictionaryCreateStandard());
  EXPECT_NE(FindSavedPassword(partial.get(), &password), 0);  // a query without its texts
}

TEST_F(SavedPasswords, ASecretThatIsNotTextIsRefused) {
  // These texts must match what MakeBaseStationPasswordItem produces for kOffice. Otherwise the
  // search would miss the record and report kRangeErr instead of kMalformedErr. The attributes
  // point into the strings, which therefore have to outlive the list.
  std::string account = "00:11:22:AA:BB:CC", service = "Wendock Base Station",
              description = "Wendock base station password";
  PasswordStoreAttribute attributes[] = {
      {C("acct"), static_cast<uint32_t>(account.size()), account.data()},
      {C("svce"), static_cast<uint32_t>(service.size()), service.data()},
      {C("desc"), static_cast<uint32_t>(description.size()), description.data()}};
  PasswordStoreAttributeList list{3, attributes};
  // Writes to the store directly because AddSavedPassword takes a string object. The byte FF
  // cannot occur in UTF-8, so the secret cannot be turned into text when it is read back.
  ASSERT_EQ(PasswordStore_AddItem(C("genp"), &list, 2, "\xFF\xFE", nullptr, nullptr, nullptr), 0);
  KVOwned item = Item(kOffice, "Office");
  EXPECT_EQ(Found(item.get()), "error " + std::to_string(kMalformedErr));
}

TEST_F(SavedPasswords, ASessionsPasswordIsKeyedByItsWANMAC) {
  BaseStationConfigWin session;
  SessionTestPeer::SetWanMAC(session, kOffice);
  SessionTestPeer::SetName(session, "Office");
  EXPECT_EQ(StoreBaseStationPassword(nullptr, String("walnut").get()), kParamErr);
  EXPECT_EQ(StoreBaseStationPassword(&session, String("").get()), kParamErr);
  EXPECT_EQ(ForgetBaseStationPassword(nullptr), kParamErr);

  ASSERT_EQ(StoreBaseStationPassword(&session, String("walnut").get()), 0);
  // The query has an empty name on purpose: the record saved as "Office" must be found by its
  // address alone.
  KVOwned item = Item(kOffice, "");
  EXPECT_EQ(Found(item.get()), "walnut");
  EXPECT_EQ(List(), "Office/00:11:22:AA:BB:CC");
  ASSERT_EQ(ForgetBaseStationPassword(&session), 0);
  EXPECT_EQ(List(), "");

  // Without an address there is no key to save under, so the error is the one that an item for a
  // zero address gives.
  BaseStationConfigWin unknown;  // no WAN MAC yet
  EXPECT_EQ(StoreBaseStationPassword(&unknown, String("walnut").get()), kBadReferenceErr);
}

}  // namespace
