// The product WendockSetup installs: its code from the program's resources
// (PRODUCTCODE, or PRODUCTCODE64 / PRODUCTCODE32 chosen by the machine's word
// size) and the test that finds the package carrying it.
#pragma once

#include <cstdio>
#include <string>

#include "platform/appended/appended_resources.h"

constexpr size_t kProductCodeLength = 38;  // braced, without terminator

enum class ProductCodeSource { kNone, kSinglePlatform, kMultiPlatform };

struct SetupProductCode {
  char code[kProductCodeLength + 1] = {};
  ProductCodeSource source = ProductCodeSource::kNone;
};

// Whether this machine is a 64-bit one; logs the answer.
bool SetupMachineIs64Bit(FILE *log);

// Reads and logs the product code. `is64Bit` is asked only for a
// multi-platform build.
SetupProductCode SetupReadProductCode(const AppendedResources &resources, FILE *log, bool (*is64Bit)(FILE *));

// Whether the package file's ProductCode property is the product code
// (without regard to case); logs the check.
bool SetupPackageMatches(const std::string &packagePath, const char *productCode, FILE *log);
