// Where the validators of WAN and service settings find per-radio values.
// Stations with a radio list keep values such as raAu, raU2 and raSt in each
// radio's dictionary of WiFi; older ones keep them as top-level properties.
// Same thread rules as the station.
#pragma once

#include <string>
#include <vector>

class BaseStation;

// The path of the value code for a rule validating keyPath: beside keyPath,
// except that a radio path whose radio does not keep the code gives the
// top-level code.
std::string StoredValuePath(BaseStation &station, const char *keyPath, const char *code);

// The paths at which a rule of keyPath runs to see every radio's value of
// code: keyPath itself when it is a radio path or the radios do not keep the
// code, else keyPath's last component behind each radio's prefix.
std::vector<std::string> RadioRulePaths(BaseStation &station, const char *keyPath, const char *code);
