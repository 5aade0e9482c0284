// The user's own folders by the XDG base-directory rules, creation of
// private folders, and the user's login name. Any thread.
#pragma once

#include <string>

#include "platform/sync/win_base.h"

// $XDG_CONFIG_HOME, else ~/.config; empty when neither is known. A variable
// that is not an absolute path is ignored.
std::string UserConfigFolder();

// $XDG_DATA_HOME, else ~/.local/share (the local application-data folder);
// empty when neither is known.
std::string UserDataFolder();

// $XDG_CACHE_HOME, else ~/.cache; empty when neither is known.
std::string UserCacheFolder();

// Creates every missing level of an absolute path with mode 0700. Returns a
// Windows error number.
DWORD MakeFolders(const std::string &folder);

// The login name of the effective user from the password database; false
// when it has none.
bool UserLoginName(std::string *name);
