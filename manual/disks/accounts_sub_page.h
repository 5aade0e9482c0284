// AccountsSubPage: the user accounts of the Disks section (sub-page 66),
// shown while disks are secured with accounts. GUI thread only.
#pragma once

#include <cstdint>

#include "manual/pages/config_page.h"
#include "manual/pages/page_codes.h"

constexpr int32_t kAccountsHelpTopic = 2107;

class AccountsSubPage : public ConfigPage {
 public:
  AccountsSubPage() { pageCode = kPageDisks + 2; }

  int32_t GetHelpTopicId() override { return kAccountsHelpTopic; }
};
