// One avahi client announcing many names of a type from this host, as a
// helper process's role (see helper_process.h): the role is "<type> <count>".
// It prints "published" once the daemon took them all; SIGUSR1 gives every
// station name a new version, then it prints "updated"; SIGTERM withdraws
// them, a group at a time, then it prints "withdrawn".
#pragma once

#include <string>

// The role text for a flood of `count` names of `type`.
std::string AvahiFloodRole(const std::string &type, int count);

int PublishAvahiFlood(const std::string &role);
