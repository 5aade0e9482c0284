// Installer packages and cabinets made by the real tools (wixl, gcab) for
// tests, and running a program with a chosen environment.
#pragma once

#include <string>
#include <vector>

// Runs argv[0] (a path) with argv in `folder`, with the test's environment
// changed by `environment` ("NAME=value" replaces NAME, "NAME" removes it).
// The exit status, or -1 when it could not run or did not exit.
int RunProgram(const std::vector<std::string> &argv, const std::vector<std::string> &environment,
               const std::string &folder);

// Writes folder/name, a package of the product with that braced code,
// built with wixl. False (and a test failure) when wixl fails.
bool BuildPackage(const std::string &folder, const std::string &name, const std::string &productCode);

// Writes cabinetPath from the files named (relative to folder, kept in that
// order) with gcab: MSZIP when `mszip`, else stored.
bool BuildGcabCabinet(const std::string &folder, const std::string &cabinetPath,
                      const std::vector<std::string> &names, bool mszip);
