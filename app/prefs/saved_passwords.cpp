/*
 * Turns item queries into attribute lists for the password store and runs find, list, delete and
 * add on them. The session functions first build an item from the station's WAN MAC and name, then
 * take the same path as callers that already hold an item. Find, delete and add match on
 * description, service and account, so a station that was renamed still finds its password. Adding
 * deletes every match and then writes one new item, both under the lock on the user's hive.
 */
#include "app/prefs/saved_passwords.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "app/strings/shared_resource_wrangler.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_format_extractor.h"
#include "core/kv/kv_owned.h"
#include "core/stores/password_store.h"
#include "core/text/text_hex.h"
#include "core/text/text_utf8.h"
#include "platform/registry/registry.h"
#include "platform/res/res_table_ids.h"
#include "station/session/base_station_config_win.h"

namespace {

using four_char_codes::C;

constexpr uint32_t kGenericPassword = C("genp");
constexpr uint32_t kLabel = C("labl");
constexpr uint32_t kAccount = C("acct");
constexpr uint32_t kService = C("svce");
constexpr uint32_t kDescription = C("desc");
constexpr size_t kMACBytes = 6;

// The attribute texts of an item query, read as UTF-8.
struct QueryTexts {
  // The attributes point into these strings, so the object must outlive every list taken from it,
  // and texts must not change after Read.
  std::vector<std::string> texts;
  std::vector<PasswordStoreAttribute> attributes;

  // Every code must be present; kNotFoundErr or the reader's error otherwise.
  int32_t Read(KVTypeRef item, std::initializer_list<uint32_t> codes) {
    texts.reserve(codes.size());
    for (uint32_t code : codes) {
      char *text = nullptr;
      if (int32_t err = KVExtractFormatted(item, &text, "%kC:utf8", code)) return err;
      // The string keeps its own copy, so the extracted C text is freed at once.
      texts.emplace_back(text);
      free(text);
      // Length and data stay empty here and are filled in once all texts are read.
      attributes.push_back({code, 0, nullptr});
    }
    // Pointers are taken only when texts has its final size. A short string keeps its characters
    // inside itself, so a pointer taken earlier would dangle if the vector moved its elements. The
    // order follows codes: {desc, svce, acct} gives attributes 0, 1 and 2.
    for (size_t i = 0; i < texts.size(); ++i) {
      attributes[i].length = static_cast<uint32_t>(texts[i].size());
      attributes[i].data = texts[i].data();
    }
    return kNoErr;
  }
  PasswordStoreAttributeList List() { return {static_cast<uint32_t>(attributes.size()), attributes.data()}; }
};

// One attribute of a stored item as text; empty when it has none.
std::string AttributeText(KVDictionaryRef item, uint32_t code) {
  PasswordStoreAttribute attribute{code, 0, nullptr};
  PasswordStoreAttributeList list{1, &attribute};
  // The null arguments for length and secret leave the password itself unread; only the attribute
  // is asked for.
  if (PasswordStore_ReadItem(item, nullptr, &list, nullptr, nullptr) != kNoErr) return {};
  // Copies by length, without relying on a terminator, before the store's buffer is freed.
  std::string text(static_cast<const char *>(attribute.data), attribute.length);
  PasswordStore_FreeItemData(&list, nullptr);
  return text;
}

bool IsAllZero(const uint8_t *mac) {
  for (size_t i = 0; i < kMACBytes; ++i) {
    if (mac[i] != 0) return false;
  }
  return true;
}

// Session must not be null; both callers check that first. A missing localized text comes back as
// result 0 with a null item, which becomes kNotFoundErr here, so callers can use the item whenever
// the result is 0.
int32_t SessionItem(BaseStationConfigWin *session, KVOwned *item) {
  KVDictionaryRef made = nullptr;
  const int32_t err = MakeBaseStationPasswordItem(session->WanMAC(), session->Name().c_str(), &made);
  item->reset(made);
  if (err == kNoErr && made == nullptr) return kNotFoundErr;
  return err;
}

// Expects the caller to hold the lock on the user's hive. The first delete that fails ends the
// loop with its error; matches deleted before it stay deleted.
int32_t DeleteMatching(KVTypeRef item) {
  QueryTexts query;
  if (int32_t err = query.Read(item, {kDescription, kAccount, kService})) return err;
  PasswordStoreAttributeList list = query.List();
  KVDictionaryRef search = nullptr;
  if (int32_t err = PasswordStore_FindItems(nullptr, kGenericPassword, &list, &search)) return err;
  KVOwned searchHolder(search);
  KVDictionaryRef match = nullptr;
  while (PasswordStore_NextMatch(search, &match) == kNoErr) {
    // Each match is released at the end of its pass, after the delete has used it.
    KVOwned matchHolder(match);
    if (int32_t err = PasswordStore_DeleteItem(match)) return err;
  }
  return kNoErr;
}

}  // namespace

int32_t MakeBaseStationPasswordItem(const uint8_t mac[6], const char *name, KVDictionaryRef *item) {
  if (mac == nullptr || item == nullptr) return kParamErr;
  *item = nullptr;
  // Stations without a MAC would otherwise all share the account 00:00:00:00:00:00, and so one
  // password.
  if (IsAllZero(mac)) return kBadReferenceErr;
  // Three characters a byte make 18: twelve digits, five colons and the terminator.
  char macText[3 * kMACBytes];
  MACAddressToText(mac, kMACBytes, macText);
  std::string service, description;
  if (SharedResourceWrangler::LookupUTF8String(kLabelsTable, "hushcaseBaseStationType", &service) !=
          kStringFound ||
      SharedResourceWrangler::LookupUTF8String(kLabelsTable, "hushcaseBaseStationDescription",
                                               &description) != kStringFound) {
    return kNoErr;
  }
  KVTypeRef made = nullptr;
  // The format takes a key code and a text in turn, so the arguments must stay in pairs. A null
  // name is stored as an empty label, which no lookup here uses.
  const int32_t err =
      KVCreateFormatted(nullptr, &made, "{%kC=%s%kC=%s%kC=%s%kC=%s}", kLabel, name != nullptr ? name : "",
                        kAccount, macText, kService, service.c_str(), kDescription, description.c_str());
  if (err == kNoErr) *item = static_cast<KVDictionaryRef>(made);
  return err;
}

int32_t StoreBaseStationPassword(BaseStationConfigWin *session, KVTypeRef password) {
  // An empty password is refused here only; AddSavedPassword has no such check.
  if (session == nullptr || !KVIsString(password) || KVStringGetLength(password) == 0) return kParamErr;
  KVOwned item;
  if (int32_t err = SessionItem(session, &item)) return err;
  return AddSavedPassword(item.get(), password);
}

int32_t ForgetBaseStationPassword(BaseStationConfigWin *session) {
  if (session == nullptr) return kParamErr;
  KVOwned item;
  if (int32_t err = SessionItem(session, &item)) return err;
  return DeleteSavedPasswords(item.get());
}

int32_t FindSavedPassword(KVTypeRef item, KVStringRef *password) {
  if (item == nullptr || password == nullptr) return kParamErr;
  QueryTexts query;
  if (int32_t err = query.Read(item, {kDescription, kService, kAccount})) return err;
  PasswordStoreAttributeList list = query.List();
  KVDictionaryRef search = nullptr;
  if (int32_t err = PasswordStore_FindItems(nullptr, kGenericPassword, &list, &search)) return err;
  KVOwned searchHolder(search);
  KVDictionaryRef match = nullptr;
  // Only the first match is read, and the error for no match goes to the caller unchanged.
  if (int32_t err = PasswordStore_NextMatch(search, &match)) return err;
  KVOwned matchHolder(match);
  uint32_t length = 0;
  void *secret = nullptr;
  if (int32_t err = PasswordStore_ReadItem(match, nullptr, nullptr, &length, &secret)) return err;
  // The bytes are checked before a string is made from them; on kMalformedErr *password is left
  // untouched.
  int32_t err = ValidateUTF8(static_cast<const char *>(secret), length) == kNoErr ? kNoErr : kMalformedErr;
  if (err == kNoErr) {
    err = KVLStringCreateWithBytes(nullptr, secret, static_cast<int32_t>(length), kKVStringEncodingUTF8,
                                   password);
  }
  // Runs on success and failure alike, since the store allocated the secret in both cases.
  PasswordStore_FreeItemData(nullptr, secret);
  return err;
}

// Keeps the lock over the search and all deletes, so a program that takes the same lock cannot add
// a match in between.
int32_t DeleteSavedPasswords(KVTypeRef item) {
  if (item == nullptr) return kParamErr;
  RegHiveLock lock(HKEY_CURRENT_USER);  // the store lives in the user's hive
  return DeleteMatching(item);
}

int32_t ListSavedPasswords(KVStringRef service, KVArrayRef *out) {
  const char *serviceText = KVStringGetCStringPtr(service, kKVStringEncodingUTF8);
  if (out == nullptr || !KVIsString(service) || serviceText == nullptr || KVStringGetLength(service) == 0) {
    return kParamErr;
  }
  // Only the service narrows the search. The attribute borrows the characters of the service
  // string, which must live until the search is made.
  PasswordStoreAttribute attribute{kService, static_cast<uint32_t>(KVStringGetLength(service)),
                                   const_cast<char *>(serviceText)};
  PasswordStoreAttributeList list{1, &attribute};
  KVDictionaryRef search = nullptr;
  if (int32_t err = PasswordStore_FindItems(nullptr, kGenericPassword, &list, &search)) return err;
  KVOwned searchHolder(search);
  KVOwned items(KVArrayCreateStandard());
  if (items.get() == nullptr) return kNoMemoryErr;
  KVDictionaryRef match = nullptr;
  while (PasswordStore_NextMatch(search, &match) == kNoErr) {
    KVOwned matchHolder(match);
    const std::string label = AttributeText(match, kLabel), account = AttributeText(match, kAccount);
    // The explicit lengths fit std::string data. An item without a label or account is still
    // listed, with an empty text. On failure the holder releases the partly filled array and *out
    // is not set.
    if (int32_t err = KVAppendFormatted(nullptr, items.get(), "{%kC=%.*s%kC=%.*s}", kLabel,
                                        static_cast<int>(label.size()), label.data(), kAccount,
                                        static_cast<int>(account.size()), account.data())) {
      return err;
    }
  }
  *out = static_cast<KVArrayRef>(items.release());
  return kNoErr;
}

int32_t AddSavedPassword(KVTypeRef item, KVTypeRef password) {
  const char *secret = KVStringGetCStringPtr(password, kKVStringEncodingUTF8);
  if (item == nullptr || !KVIsString(password) || secret == nullptr) return kParamErr;
  QueryTexts query;
  if (int32_t err = query.Read(item, {kDescription, kService, kAccount})) return err;
  char *label = nullptr;
  std::string labelText;
  // The label is optional: without one the item is stored with an empty label.
  if (KVExtractFormatted(item, &label, "%kC:utf8", kLabel) == kNoErr) labelText = label;
  free(label);
  // The query holds desc, svce and acct in that order; the label goes in front, and the count in
  // the list below must match these four entries.
  PasswordStoreAttribute attributes[] = {
      {kLabel, static_cast<uint32_t>(labelText.size()), labelText.data()},
      query.attributes[0],
      query.attributes[1],
      query.attributes[2],
  };
  PasswordStoreAttributeList list{4, attributes};
  RegHiveLock lock(HKEY_CURRENT_USER);  // the store lives in the user's hive
  // The label takes no part in this match, so an item saved under an earlier station name is
  // replaced too. If the delete fails, nothing is added.
  if (int32_t err = DeleteMatching(item)) return err;
  return PasswordStore_AddItem(kGenericPassword, &list, static_cast<uint32_t>(KVStringGetLength(password)),
                               secret, nullptr, nullptr, nullptr);
}
