/*
 * Finds the test account's user id, with a fixed fallback.
 */
#include "tests/support/other_user.h"

#include <pwd.h>

namespace {
constexpr uid_t kNobody = 65534;
}  // namespace

uid_t OtherUserId() {
  const passwd *entry = getpwnam("wdtest");
  return entry ? entry->pw_uid : kNobody;
}
