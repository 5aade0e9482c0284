// A desktop session of the test's own for GIO's SMB mounts: a private
// session bus (dbus-daemon --session, which starts GVfs's daemons on
// demand), its own XDG_RUNTIME_DIR and HOME, and GVFS_DISABLE_FUSE=1. Set up
// once per process, before the first GIO call (GIO keeps its first session
// bus); the bus ends with the process.
#pragma once

#include <string>

// False with the reason when the bus did not start.
bool StartGvfsSession(std::string *reason);

// The user's SMB mounts as `gio mount -l` lists them ("smb://host/share/"
// of each mount, one a line).
std::string ListedSmbMounts();
