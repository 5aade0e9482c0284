/*
 * Copies the texts of the program's version record, testing that those asked for are present
 * before writing either.
 */
#include "app/strings/version_strings.h"

#include "core/kv/kv_errors.h"
#include "platform/res/res.h"

int32_t GetVersionStrings(CString *productVersion, CString *legalNotice) {
  if (productVersion == nullptr) return kParamErr;
  const res::VersionInfo &version = res::ProgramVersionInfo();
  if (version.productVersion.empty()) return kNotFoundErr;
  // Tested before productVersion is set, so a missing notice fails the whole call.
  if (legalNotice != nullptr && version.legalCopyright.empty()) return kNotFoundErr;
  *productVersion = CString(version.productVersion);
  if (legalNotice != nullptr) *legalNotice = CString(version.legalCopyright);
  return kNoErr;
}

int32_t GetProductVersionString(CString *productVersion) {
  return GetVersionStrings(productVersion, nullptr);
}
