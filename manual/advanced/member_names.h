// Member names of the online-account service are stored without the
// service's two mail-domain suffixes (station constants).
#pragma once

#include <string>

// The name with every occurrence of either suffix removed.
std::string MemberNameWithoutSuffixes(std::string name);
