/*
 * Finds, keeps and deletes the user name and password of a disk in two places: the password store
 * in the user's registry hive, and the agent's credentials dictionary keyed by the disk's MAC. The
 * getters fill an incomplete context from the store first and from the dictionary second. Storing
 * and deleting go through the same query by MAC and description, so they reach the items that a
 * lookup would find.
 */
#include "agent/disks/disk_passwords.h"

#include <string>

#include "agent/app/agent_app.h"
#include "core/base/four_char_code.h"
#include "core/kv/kv_errors.h"
#include "core/kv/kv_format_builder.h"
#include "core/kv/kv_owned.h"
#include "core/stores/password_store.h"
#include "core/text/text_utf8.h"
#include "platform/registry/registry.h"

namespace {

using four_char_codes::C;

constexpr uint32_t kGenericPassword = C("genp");
constexpr uint32_t kLabel = C("labl");
constexpr uint32_t kDescription = C("desc");
constexpr uint32_t kAccount = C("acct");
constexpr uint32_t kService = C("svce");

// The attribute points into the text without copying it, so the string must outlive the attribute
// list and stay unchanged.
PasswordStoreAttribute Attribute(uint32_t tag, const std::string &text) {
  return {tag, static_cast<uint32_t>(text.size()), const_cast<char *>(text.data())};
}

// Returns false, with text left as it was, for a value that is no string or whose bytes cannot be
// had directly.
bool Utf8(KVTypeRef string, std::string *text) {
  const char *bytes = KVIsString(string) ? KVStringGetCStringPtr(string, kKVStringEncodingUTF8) : nullptr;
  if (!bytes) return false;
  text->assign(bytes, static_cast<size_t>(KVStringGetLength(string)));
  return true;
}

// The texts an item of the disk is found by: svce and desc.
int32_t DiskQuery(KVTypeRef disk, std::string *service, std::string *description) {
  if (!DiskMACText(disk, service)) return kParamErr;
  KVOwned text(DiskPasswordDescription());
  return Utf8(text.get(), description) ? kNoErr : kGenericErr;
}

int32_t FindItems(KVTypeRef disk, KVOwned *search) {
  std::string service, description;
  if (int32_t error = DiskQuery(disk, &service, &description)) return error;
  PasswordStoreAttribute attributes[] = {Attribute(kService, service), Attribute(kDescription, description)};
  PasswordStoreAttributeList list{2, attributes};
  KVDictionaryRef found = nullptr;
  int32_t error = PasswordStore_FindItems(nullptr, kGenericPassword, &list, &found);
  // The holder takes the search over, whatever the result; the caller then steps through it with
  // PasswordStore_NextMatch.
  search->reset(found);
  return error;
}

// The bytes are checked first, so a stored secret that is not UTF-8 text gives kMalformedErr
// instead of a string.
int32_t StringFromBytes(const void *bytes, uint32_t length, KVStringRef *string) {
  if (ValidateUTF8(static_cast<const char *>(bytes), length) != kNoErr) return kMalformedErr;
  *string = KVStringCreateWithBytes(nullptr, bytes, static_cast<int32_t>(length), kKVStringEncodingUTF8, false);
  return *string ? kNoErr : kMalformedErr;
}

// Having nothing to delete is a success. The first failed deletion ends the loop, and items
// deleted before it stay deleted.
int32_t DeleteItems(KVTypeRef disk) {
  KVOwned search;
  if (int32_t error = FindItems(disk, &search)) return error;
  KVDictionaryRef match = nullptr;
  while (PasswordStore_NextMatch(static_cast<KVDictionaryRef>(search.get()), &match) == kNoErr) {
    KVOwned held(match);
    if (int32_t error = PasswordStore_DeleteItem(match)) return error;
  }
  return kNoErr;
}

// Empty strings pass, as for a disk with an empty password; a missing value or one of another type
// does not.
bool HasCredentials(const ConnectContext *context) {
  return context && context->disk && KVIsString(context->userName) && KVIsString(context->password);
}

// User name and password are replaced only as a pair, so the context never mixes a name from one
// source with a password from another. If neither source has both, the context keeps what it had.
void Fill(ConnectContext *context) {
  if (context->userName && context->password) return;
  KVStringRef user = nullptr;
  KVStringRef password = nullptr;
  if (FindStoredDiskPassword(context->disk, &user, &password) != kNoErr) {
    KVDictionaryRef credentials = DiskCredentials();
    KVOwned key(CopyDiskMACKey(context->disk));
    KVTypeRef entry = credentials && key.get() ? KVDictionaryGetValue(credentials, key.get()) : nullptr;
    KVTypeRef storedUser = KVIsDictionary(entry) ? KVDictionaryGetValue(entry, KVSTR("username")) : nullptr;
    KVTypeRef storedPassword = KVIsDictionary(entry) ? KVDictionaryGetValue(entry, KVSTR("password")) : nullptr;
    if (!KVIsString(storedUser) || !KVIsString(storedPassword)) return;
    // The dictionary owns these strings, so they are retained. The store's strings are newly
    // created, so either way the context receives one reference to each.
    user = static_cast<KVStringRef>(KVRetain(storedUser));
    password = static_cast<KVStringRef>(KVRetain(storedPassword));
  }
  // Cleared only now that replacements are in hand.
  ConnectContext_Clear(context);
  context->userName = user;
  context->password = password;
  context->credentialsKept = true;
}

}  // namespace

// The string stays the context's own and is not to be released by the caller. With only the name
// present no lookup takes place.
KVStringRef GetDiskUserName(ConnectContext *context) {
  if (!context) return nullptr;
  if (!context->userName) Fill(context);
  return context->userName;
}

KVStringRef GetDiskPassword(ConnectContext *context) {
  if (!context) return nullptr;
  if (!context->password) Fill(context);
  return context->password;
}

int32_t FindStoredDiskPassword(KVTypeRef disk, KVStringRef *user, KVStringRef *password) {
  if (!user || !password) return kParamErr;
  KVOwned search;
  if (int32_t error = FindItems(disk, &search)) return error;
  KVDictionaryRef match = nullptr;
  // Only the first match is read. StoreDiskPassword deletes the older items of a disk, so normally
  // there is just one.
  if (PasswordStore_NextMatch(static_cast<KVDictionaryRef>(search.get()), &match) != kNoErr) return kNotFoundErr;
  KVOwned held(match);
  // One attribute is asked for, the account, which holds the user name; the secret is the
  // password.
  PasswordStoreAttribute account{kAccount, 0, nullptr};
  PasswordStoreAttributeList list{1, &account};
  uint32_t secretLength = 0;
  void *secret = nullptr;
  int32_t error = PasswordStore_ReadItem(match, nullptr, &list, &secretLength, &secret);
  // Here an item was found but could not be read as such, so a different error sets it apart from
  // a disk with no item.
  if (error == kNotFoundErr) return kTypeErr;
  if (error != kNoErr) return error;
  KVStringRef userString = nullptr;
  KVStringRef passwordString = nullptr;
  // An empty account or secret may come as a null pointer with length 0 and becomes an empty
  // string.
  error = StringFromBytes(account.data ? account.data : "", account.length, &userString);
  if (error == kNoErr) error = StringFromBytes(secret ? secret : "", secretLength, &passwordString);
  // Freed before the error check, so the failing path releases the item's data too.
  PasswordStore_FreeItemData(&list, secret);
  if (error != kNoErr) {
    KVRelease(userString);
    return error;
  }
  *user = userString;
  *password = passwordString;
  return kNoErr;
}

// The inputs are checked and converted before anything is deleted, so unusable credentials do not
// cost the disk its stored item.
int32_t StoreDiskPassword(ConnectContext *context) {
  std::string user, password, service, description, label;
  if (!HasCredentials(context) || !Utf8(context->userName, &user) || !Utf8(context->password, &password)) {
    return kParamErr;
  }
  if (int32_t error = DiskQuery(context->disk, &service, &description)) return error;
  KVTypeRef name = KVIsDictionary(context->disk) ? KVDictionaryGetValue(context->disk, KVSTR("name")) : nullptr;
  // The result is ignored: a disk without a name gets an empty label, and lookups do not use the
  // label.
  Utf8(name, &label);
  PasswordStoreAttribute attributes[] = {Attribute(kLabel, label), Attribute(kDescription, description),
                                         Attribute(kAccount, user), Attribute(kService, service)};
  PasswordStoreAttributeList list{4, attributes};
  RegHiveLock lock(HKEY_CURRENT_USER);  // the store lives in the user's hive
  // The query leaves the account out, so storing "bob" also removes an earlier item for "anna".
  // The lock spans both the deletion and the addition.
  if (int32_t error = DeleteItems(context->disk)) return error;
  return PasswordStore_AddItem(kGenericPassword, &list, static_cast<uint32_t>(password.size()), password.data(),
                               nullptr, nullptr, nullptr);
}

// A disk that has no stored item gives kNoErr. The agent's dictionary is not touched.
int32_t DeleteStoredDiskPasswords(ConnectContext *context) {
  if (!context) return kParamErr;
  RegHiveLock lock(HKEY_CURRENT_USER);
  return DeleteItems(context->disk);
}

int32_t RememberDiskCredentials(ConnectContext *context) {
  if (!HasCredentials(context)) return kParamErr;
  KVDictionaryRef credentials = DiskCredentials();
  KVOwned key(CopyDiskMACKey(context->disk));
  if (!key.get()) return kParamErr;
  if (!credentials) return kNotInitializedErr;
  KVOwned entry;
  // The two keys must match those Fill reads. An entry already there for this MAC is replaced.
  int32_t error = KVCreateFormatted(nullptr, entry.out(), "{username=%Opassword=%O}", context->userName,
                                    context->password);
  if (error != kNoErr) return error;
  return KVDictionarySetValue(credentials, key.get(), entry.get());
}
