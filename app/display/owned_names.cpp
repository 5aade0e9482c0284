/*
 * Builds a possessive name from a localized format, a user name and a thing, and holds it to a
 * limit in UTF-8 bytes. The text is cleared first and assigned last, so an early return leaves it
 * empty. When the name is too long, only the user part is cut and the whole is formatted again.
 */
#include "app/display/owned_names.h"

#include <string>

#include "app/display/text_forms.h"
#include "app/strings/format_localized.h"
#include "app/strings/shared_resource_wrangler.h"
#include "platform/files/user_folders.h"
#include "platform/res/res_table_ids.h"

namespace {

CString Owned(const CString &format, const std::string &user, const CString &thing) {
  return FormatLocalized(format, CString(user.c_str()).GetString(), thing.GetString());
}

}  // namespace

void MakeOwnedName(const CString &user, const CString &thing, CString *text, size_t byteLimit) {
  if (text == nullptr) return;
  text->Empty();
  if (byteLimit > 0 && thing.ToUtf8().size() > byteLimit) return;
  CString format;
  if (GetLocalizedString(kPageTitlesTable, "genericUserOwnership", &format) != kStringFound) return;
  std::string userName = user.ToUtf8();
  CString owned = Owned(format, userName, thing);
  const size_t length = owned.ToUtf8().size();
  if (byteLimit > 0 && length > byteLimit) {
    const size_t excess = length - byteLimit;
    // With a limit of 20 and a 25-byte name, excess is 5 and an 8-byte user name is cut to 3.
    // Returning here also keeps a limit of 0, which TruncateUTF8 takes as no limit, from reaching
    // it.
    if (userName.size() <= excess) return;
    TruncateUTF8(&userName, userName.size() - excess);
    if (userName.empty()) return;
    owned = Owned(format, userName, thing);
    if (owned.ToUtf8().size() > byteLimit) return;
  }
  *text = owned;
}

void MakeUserOwnedName(const CString &thing, CString *text, size_t byteLimit) {
  if (text == nullptr) return;
  text->Empty();
  std::string user;
  if (UserLoginName(&user)) MakeOwnedName(CString(user.c_str()), thing, text, byteLimit);
}
