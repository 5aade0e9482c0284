/*
 * Checks the installer calls: product states recorded and looked up by product code, properties
 * read from an opened package, and the user-interface level. The fixture gives each of its tests
 * temporary user folders, in which the package test builds its own package file.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/msi/msi_package.h"
#include "platform/msi/msi_product_state.h"
#include "tests/support/installer_packages.h"
#include "tests/support/temp_user_folders.h"

namespace {

const char kCode[] = "{0F1E2D3C-0000-4000-8000-0000000000A1}";

class Msi : public ::testing::Test {
 protected:
  TempUserFolders folders;
};

TEST_F(Msi, ProductStatesAreKeptInTheRegistryPerCode) {
  EXPECT_EQ(MsiQueryProductStateA(kCode), INSTALLSTATE_UNKNOWN);
  ASSERT_EQ(MsiRecordProductState(kCode, INSTALLSTATE_ADVERTISED), ERROR_SUCCESS);
  EXPECT_EQ(MsiQueryProductStateA(kCode), INSTALLSTATE_ADVERTISED);
  ASSERT_EQ(MsiRecordProductState(kCode, INSTALLSTATE_DEFAULT), ERROR_SUCCESS);
  // Product codes are compared without regard to case.
  std::string lower = kCode;
  for (char &c : lower) c = static_cast<char>(tolower(c));
  EXPECT_EQ(MsiQueryProductStateA(lower.c_str()), INSTALLSTATE_DEFAULT);
  EXPECT_EQ(MsiQueryProductStateA("{0F1E2D3C-0000-4000-8000-0000000000A2}"), INSTALLSTATE_UNKNOWN);
  // Null, empty or malformed codes are an invalid argument, unlike a well-formed code without a
  // record, which is INSTALLSTATE_UNKNOWN.
  EXPECT_EQ(MsiQueryProductStateA(""), INSTALLSTATE_INVALIDARG);
  EXPECT_EQ(MsiQueryProductStateA(nullptr), INSTALLSTATE_INVALIDARG);
  EXPECT_EQ(MsiQueryProductStateA("{caf\xc3\xa9}"), INSTALLSTATE_INVALIDARG);
}

TEST_F(Msi, APackageGivesItsPropertiesAndOtherFilesAreRefused) {
  ASSERT_TRUE(BuildPackage(folders.root(), "Product.msi", kCode));
  MSIHANDLE package = 0;
  ASSERT_EQ(MsiOpenPackageA((folders.root() + "/Product.msi").c_str(), &package), ERROR_SUCCESS);
  // Room for the 38 characters of a product code and the terminating null. On return, size is the
  // length without that null.
  char value[39] = {};
  DWORD size = sizeof value;
  EXPECT_EQ(MsiGetPropertyA(package, "ProductCode", value, &size), ERROR_SUCCESS);
  EXPECT_STREQ(value, kCode);
  EXPECT_EQ(size, 38u);
  // Too small a buffer: cut, with the length needed.
  char small[10] = {};
  // The call overwrote size with 38, so it has to be set again before the next read. Of these 10
  // bytes one is for the null, which leaves 9 characters.
  size = sizeof small;
  EXPECT_EQ(MsiGetPropertyA(package, "ProductCode", small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(std::string(small), std::string(kCode).substr(0, 9));
  EXPECT_EQ(size, 38u);
  size = sizeof value;
  EXPECT_EQ(MsiGetPropertyA(package, "NoSuchProperty", value, &size), ERROR_SUCCESS);
  EXPECT_STREQ(value, "");
  EXPECT_EQ(MsiCloseHandle(package), ERROR_SUCCESS);
  EXPECT_EQ(MsiCloseHandle(package), ERROR_INVALID_HANDLE);
  EXPECT_EQ(MsiGetPropertyA(package, "ProductCode", value, &size), ERROR_INVALID_HANDLE);

  WriteFileText(folders.root() + "/notes.txt", "not a package");
  EXPECT_EQ(MsiOpenPackageA((folders.root() + "/notes.txt").c_str(), &package), ERROR_INSTALL_PACKAGE_INVALID);
  EXPECT_EQ(MsiOpenPackageA((folders.root() + "/missing.msi").c_str(), &package),
            ERROR_INSTALL_PACKAGE_OPEN_FAILED);
}

TEST(MsiUILevel, TheLevelIsKeptAndThePreviousReturned) {
  // The level outlives the call, so the original is put back at the end. INSTALLUILEVEL_NOCHANGE
  // only reads it, which the last call confirms by still returning INSTALLUILEVEL_NONE.
  INSTALLUILEVEL original = MsiSetInternalUI(INSTALLUILEVEL_NONE, nullptr);
  EXPECT_EQ(MsiSetInternalUI(INSTALLUILEVEL_NOCHANGE, nullptr), INSTALLUILEVEL_NONE);
  EXPECT_EQ(MsiSetInternalUI(original, nullptr), INSTALLUILEVEL_NONE);
}

}  // namespace
