/*
 * Chooses the product code from the appended resources and checks packages against it.
 * SetupReadProductCode tries up to three resource names in order and records in `source` whether
 * the build is single- or multi-platform, which tells the caller if packages need the test of
 * SetupPackageMatches. With no resource found, the code stays empty and the source kNone.
 */
#include "setup/setup_product.h"

#include <strings.h>
#include <sys/utsname.h>

#include <cerrno>
#include <cstring>

#include "platform/msi/msi_package.h"
#include "setup/setup_log.h"

namespace {

bool CopyResource(const AppendedResources &resources, const char *name, SetupProductCode *product) {
  const uint8_t *bytes = nullptr;
  size_t size = 0;
  if (!resources.Find(name, &bytes, &size)) return false;
  // At most 38 of the 39 zeroed bytes are filled, so the code ends in a NUL even when the resource
  // has none.
  memcpy(product->code, bytes, size < kProductCodeLength ? size : kProductCodeLength);
  return true;
}

bool MachineNameIs64Bit(const char *machine) {
  // Names such as x86_64, aarch64 and ppc64le contain "64"; s390x is a 64-bit machine whose name
  // does not.
  return strstr(machine, "64") != nullptr || strcmp(machine, "s390x") == 0;
}

}  // namespace

bool SetupMachineIs64Bit(FILE *log) {
  // A 64-bit program proves a 64-bit machine; a 32-bit one has to ask the kernel.
  bool is64 = sizeof(void *) == 8;
  if (!is64) {
    struct utsname names;
    if (uname(&names) != 0) {
      SetupLogf(log, "\nSetup bootstrapper could not determine Wow64 status. Failed with: %d\n\n", errno);
      return false;
    }
    is64 = MachineNameIs64Bit(names.machine);
  }
  SetupLogf(log, is64 ? "\nSetup bootstrapper detects Wow64.\n\n" : "\nSetup bootstrapper did not detect Wow64.\n\n");
  return is64;
}

SetupProductCode SetupReadProductCode(const AppendedResources &resources, FILE *log, bool (*is64Bit)(FILE *)) {
  SetupProductCode product;
  // The order matters: is64Bit is called, and logs, after PRODUCTCODE was missed, and a 64-bit
  // machine without PRODUCTCODE64 falls through to PRODUCTCODE32.
  if (CopyResource(resources, "PRODUCTCODE", &product)) {
    SetupLogf(log, "\nUsing single-platform PRODUCTCODE.\n");
    product.source = ProductCodeSource::kSinglePlatform;
  } else if (is64Bit(log) && CopyResource(resources, "PRODUCTCODE64", &product)) {
    SetupLogf(log, "\nRunning on Windows x64. Using PRODUCTCODE64.\n");
    product.source = ProductCodeSource::kMultiPlatform;
  } else if (CopyResource(resources, "PRODUCTCODE32", &product)) {
    SetupLogf(log, "\nRunning on Windows x86 or PRODUCTCODE64 not found. Using PRODUCTCODE32.\n");
    product.source = ProductCodeSource::kMultiPlatform;
  } else {
    SetupLogf(log, "\nPRODUCTCODE32 not found.\n");
    return product;
  }
  SetupLogf(log, "\nProduct to install: %s\n\n", product.code);
  return product;
}

bool SetupPackageMatches(const std::string &packagePath, const char *productCode, FILE *log) {
  // Keeps installer dialogs away while a package is probed; the previous level is put back at the
  // end, whether or not the package opened.
  INSTALLUILEVEL previous = MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
  bool matches = false;
  MSIHANDLE package = 0;
  if (MsiOpenPackageA(packagePath.c_str(), &package) == ERROR_SUCCESS) {
    SetupLogf(log, "\nChecking package: %s\n", SetupLogEscaped(packagePath).c_str());
    char code[kProductCodeLength + 1] = {};
    // Tells MsiGetPropertyA the room in `code`: 39 characters, terminator included.
    DWORD size = sizeof code;
    UINT error = MsiGetPropertyA(package, "ProductCode", code, &size);
    if (error == ERROR_SUCCESS && code[0]) {
      SetupLogf(log, "Product code: %s\n", SetupLogEscaped(code).c_str());
      if (strcasecmp(code, productCode) == 0) {
        SetupLogf(log, "\nInstalling package: %s\n\t%s\n\n", SetupLogEscaped(packagePath).c_str(),
                  SetupLogEscaped(code).c_str());
        matches = true;
      }
    }
    MsiCloseHandle(package);
  }
  MsiSetInternalUI(previous, nullptr);
  return matches;
}
