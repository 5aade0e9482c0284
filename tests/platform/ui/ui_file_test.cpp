// CFile over real files in a temporary folder.
#include <gtest/gtest.h>

#include <string>

#include "platform/ui/ui_file.h"
#include "tests/support/temp_folder.h"

namespace {

// Writes eight bytes through one CFile, lets its scope end, then reads them back through a second
// one, and finally tries paths that cannot be opened as files.
TEST(CFileTest, WhatIsWrittenIsReadBackAndMissingFilesGiveTheirWindowsError) {
  TempFolder folder;
  std::string path = folder.File("cfile_test.xml");
  CString name(path.c_str());
  {
    CFile file;
    ASSERT_TRUE(file.Open(name, CFile::modeCreate | CFile::modeWrite));
    ASSERT_TRUE(file.Write("<plist/>", 8));
  }
  CFile file;
  ASSERT_TRUE(file.Open(name, CFile::modeRead));
  EXPECT_EQ(file.GetLength(), 8u);
  EXPECT_EQ(file.GetFileName(), CString(u"cfile_test.xml"));
  // Zero-filled and larger than the content, so the eight bytes read are followed by a terminator
  // and can become a string.
  char buffer[16] = {};
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 8);
  EXPECT_EQ(std::string(buffer), "<plist/>");
  EXPECT_EQ(file.Read(buffer, sizeof buffer), 0);
  EXPECT_EQ(file.Seek(2, CFile::begin), 2);

  CFile missing;
  DWORD error = 0;
  EXPECT_FALSE(missing.Open(CString((path + ".absent").c_str()), CFile::modeRead, &error));
  EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
  // A folder exists but does not open as a file.
  EXPECT_FALSE(missing.Open(CString(folder.path().c_str()), CFile::modeRead, &error));
  EXPECT_FALSE(missing.IsOpen());
}

}  // namespace
