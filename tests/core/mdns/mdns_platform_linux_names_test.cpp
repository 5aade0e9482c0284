// The computer's names for the stack: the pretty host name from machine-info,
// the kernel's host name, the fallback, and the host label.
#include "core/mdns/mdns_platform_linux_names.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Byte 0 is the length and the text follows it, so the string is built by length and not up to a
// zero.
std::string Text(const MDNSLabel &label) {
  return std::string(reinterpret_cast<const char *>(label.bytes + 1), label.bytes[0]);
}

TEST(PrettyHostName, ReadsTheKeyOfMachineInfo) {
  // Inside double quotes a backslash escapes the next character, while single quotes keep it as it
  // is. Blanks around an unquoted line are dropped, and the last line needs no newline. An empty
  // value counts as no name, as does a commented line.
  struct Case {
    const char *machineInfo;
    const char *pretty;  // null: none
  } cases[] = {
      {"PRETTY_HOSTNAME=Study\n", "Study"},
      {"CHASSIS=laptop\nPRETTY_HOSTNAME=\"Anna's Laptop\"\nDEPLOYMENT=home\n", "Anna's Laptop"},
      {"PRETTY_HOSTNAME='Back \\ Room'", "Back \\ Room"},
      {"PRETTY_HOSTNAME=\"Say \\\"hi\\\"\"\n", "Say \"hi\""},
      {"  PRETTY_HOSTNAME=Indented  \n", "Indented"},
      {"PRETTY_HOSTNAME=K\xC3\xBC"
       "che\n",
       "K\xC3\xBC"
       "che"},
      {"# PRETTY_HOSTNAME=Comment\n", nullptr},
      {"PRETTY_HOSTNAME=\n", nullptr},
      {"PRETTY_HOSTNAME=\"\"\n", nullptr},
      {"ICON_NAME=computer\n", nullptr},
      {"", nullptr},
  };
  for (const Case &c : cases) {
    char name[256] = "";
    bool found = MDNSPrettyHostName(c.machineInfo, name, sizeof name);
    EXPECT_EQ(found, c.pretty != nullptr) << c.machineInfo;
    if (c.pretty != nullptr) {
      EXPECT_STREQ(name, c.pretty) << c.machineInfo;
    }
  }
}

TEST(StackNames, NiceNameAndHostLabelInOrderOfPreference) {
  const uint8_t mac[6] = {0x02, 0x1A, 0x2B, 0x3C, 0x4D, 0xFE};
  // The nice name comes from the first of pretty name, host name and link-layer address that isn't
  // null or empty. The host label drops apostrophes and turns spaces and colons into hyphens. The
  // snowman leaves no usable character, so the label alone falls back to the host name. Without a
  // link-layer address the digits are zeros.
  struct Case {
    const char *pretty;
    const char *host;
    const uint8_t *linkLayer;
    const char *niceName;
    const char *hostLabel;
  } cases[] = {
      {"Anna's Laptop", "box", mac, "Anna's Laptop", "Annas-Laptop"},
      {"", "box", mac, "box", "box"},
      {nullptr, "box", mac, "box", "box"},
      {"\xE2\x98\x83", "snowbox", mac, "\xE2\x98\x83", "snowbox"},
      {nullptr, "", mac, "Linux-02:1A:2B:3C:4D:FE", "Linux-02-1A-2B-3C-4D-FE"},
      {nullptr, nullptr, nullptr, "Linux-00:00:00:00:00:00", "Linux-00-00-00-00-00-00"},
  };
  for (const Case &c : cases) {
    MDNSLabel nice;
    MDNSLabel host;
    MDNSNames_Compute(c.pretty, c.host, c.linkLayer, &nice, &host);
    EXPECT_EQ(Text(nice), c.niceName) << (c.pretty ? c.pretty : "(null)");
    EXPECT_EQ(Text(host), c.hostLabel) << (c.pretty ? c.pretty : "(null)");
  }
}

TEST(StackNames, LongPrettyNameIsCutAt63BytesOnACharacterBoundary) {
  // 40 two-byte characters: 80 bytes; the 64th byte starts a character.
  std::string pretty;
  for (int i = 0; i < 40; i++) pretty += "\xC3\xA9";
  MDNSLabel nice;
  MDNSLabel host;
  MDNSNames_Compute(pretty.c_str(), "box", nullptr, &nice, &host);
  // 63 bytes would split the 32nd character, so the cut falls after 31 characters of two bytes.
  EXPECT_EQ(nice.bytes[0], 62);
  EXPECT_EQ(Text(nice), pretty.substr(0, 62));
  std::string ascii(80, 'a');
  MDNSNames_Compute(ascii.c_str(), "box", nullptr, &nice, &host);
  // With one-byte characters the full 63 bytes are used.
  EXPECT_EQ(Text(nice), std::string(63, 'a'));
}

TEST(StackNames, ReadsTheFiles) {
  char folder[] = "/tmp/wd-mdns-names.XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  std::string machineInfo = std::string(folder) + "/machine-info";
  std::string hostName = std::string(folder) + "/kernel-hostname";
  auto write = [](const std::string &path, const char *content) {
    FILE *f = fopen(path.c_str(), "w");
    // A failed assertion here leaves just the lambda, and the test itself goes on.
    ASSERT_NE(f, nullptr);
    fputs(content, f);
    fclose(f);
  };
  write(hostName, "workshop\n");
  MDNSLabel nice;
  MDNSLabel host;
  // No machine-info exists yet, so the nice name is the kernel's host name without its newline.
  MDNSNames_Read(folder, hostName.c_str(), nullptr, &nice, &host);
  EXPECT_EQ(Text(nice), "workshop");
  write(machineInfo, "PRETTY_HOSTNAME=\"Work Shop\"\n");
  // The second call reads both files again and now prefers the pretty name.
  MDNSNames_Read(folder, hostName.c_str(), nullptr, &nice, &host);
  EXPECT_EQ(Text(nice), "Work Shop");
  EXPECT_EQ(Text(host), "Work-Shop");
  // The files go first because rmdir removes only an empty folder.
  unlink(machineInfo.c_str());
  unlink(hostName.c_str());
  rmdir(folder);
}

}  // namespace
