// Finding and running the installer command ("msiexec"), never through a
// shell.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "setup/setup_log.h"

constexpr char kInstallerName[] = "msiexec";
// A setting that names the installer to run instead of searching PATH.
constexpr char kInstallerSetting[] = "WENDOCK_MSIEXEC";

// The installer's path: the setting when set, else the first executable
// kInstallerName in a folder of PATH; empty when there is none.
std::string SetupFindInstaller();

// Runs argv (argv[0] the installer's path) with the standard streams the
// program had before its log, waits for it and returns its exit code
// (kSetupExitSignalBase plus the signal when one ended it). When it cannot be
// started: the Windows error number of the cause (ERROR_FILE_NOT_FOUND, ...).
int32_t SetupRunInstaller(const std::vector<std::string> &argv, const SetupLog &log);
