// Configuration files: picking one, reading it into a session of its own
// and carrying its settings over to another session.
#pragma once

#include <cstdint>
#include <string>

class BaseStationConfigWin;
class CString;
class CWnd;

// 0, or kCanceledErr when the user picks no file.
int32_t ChooseConfigurationFile(CString *path);
// Import: a configuration file the user picks carried over to target, with
// the import dialog when settings need the user's decision. 0 once the
// file was read and its settings applied, kCanceledErr when no file was
// picked, else the error (told). *applied when settings went into target
// (a refused one leaves those before it pending): only then the caller
// fills its pages again, which drops what they hold but have not stored.
int32_t ImportConfigurationFileInto(CWnd *owner, BaseStationConfigWin *target, bool *applied);
// A new session (the caller owns it) for the configuration file at path.
int32_t ReadConfigurationFile(const std::string &path, BaseStationConfigWin **session);
