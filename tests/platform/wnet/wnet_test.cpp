// The share-connection functions over the fake backend: what they accept
// and what reaches the backend.
#include "platform/wnet/wnet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake_wnet.h"

namespace {

using Lines = std::vector<std::string>;

// Runs the share-connection calls against a fake backend and compares both the returned error and
// what the fake recorded. Use() makes one connection attempt and returns its error; the tests then
// read the fake's call log and mount list. GoogleTest builds a new fixture for each test, so no
// calls or mounts carry over. TearDown must clear the backend before fake_ is destroyed, or the
// pointer set in SetUp would dangle.
class WNetTest : public ::testing::Test {
 protected:
  void SetUp() override { WNet_SetBackend(&fake_); }
  void TearDown() override { WNet_SetBackend(nullptr); }

  DWORD Use(const char16_t *remote, const char16_t *user, const char16_t *password, DWORD flags = CONNECT_REDIRECT,
            WCHAR *localName = nullptr) {
    NETRESOURCEW resource{RESOURCE_GLOBALNET, RESOURCETYPE_DISK, RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE,
                          localName, const_cast<WCHAR *>(remote), nullptr, nullptr};
    // The buffer and the result start with values that a successful call must overwrite, so a call
    // that leaves them alone fails the checks below.
    WCHAR access[8] = u"x";
    DWORD size = 8;
    DWORD result = 99;
    DWORD error = WNetUseConnectionW(nullptr, &resource, password, user, flags, access, &size, &result);
    if (error == ERROR_SUCCESS) {
      EXPECT_EQ(access[0], u'\0');
      EXPECT_EQ(result, 0u);
    }
    return error;
  }

  FakeWNet fake_;
};

TEST_F(WNetTest, TheUserNameGivesTheDomainAndGuestConnectsAsGuest) {
  EXPECT_EQ(Use(u"\\\\office\\Music", u"HOME\\anna", u"pässwort"), ERROR_SUCCESS);
  EXPECT_EQ(Use(u"\\\\192.0.2.5\\Photos", u"guest", u""), ERROR_SUCCESS);
  EXPECT_EQ(Use(u"\\\\192.0.2.5\\Videos", u"anna", u"pw"), ERROR_SUCCESS);
  // The share arrives as server/share and the domain stays in front of the user name. Guest's
  // empty password leaves the space at the end of the second line.
  EXPECT_EQ(fake_.Lines("mount"), (Lines{"office/Music HOME\\anna pässwort", "192.0.2.5/Photos guest ",
                                         "192.0.2.5/Videos anna pw"}));
  ASSERT_EQ(fake_.calls.size(), 3u);
}

TEST_F(WNetTest, BadNamesAndFlagsAreRefusedBeforeTheBackend) {
  WCHAR local[] = u"Z:";
  // In order: no leading backslashes, no share, an empty share, an empty server, and a third path
  // part.
  for (const char16_t *remote : {u"office\\Music", u"\\\\office", u"\\\\office\\", u"\\\\\\Music",
                                 u"\\\\office\\Music\\sub"}) {
    EXPECT_EQ(Use(remote, u"guest", u""), ERROR_INVALID_PARAMETER);
  }
  EXPECT_EQ(Use(u"\\\\office\\Music", u"", u""), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Use(u"\\\\office\\Music", u"HOME\\", u"pw"), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Use(u"\\\\office\\Music", nullptr, u""), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Use(u"\\\\office\\Music", u"guest", u"", 0), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(Use(u"\\\\office\\Music", u"guest", u"", CONNECT_REDIRECT, local), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WNetUseConnectionW(nullptr, nullptr, u"", u"guest", CONNECT_REDIRECT, nullptr, nullptr, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_TRUE(fake_.calls.empty());
}

TEST_F(WNetTest, ConnectionsAreFoundWithoutCaseAndCancelled) {
  ASSERT_EQ(Use(u"\\\\Office\\Music", u"guest", u""), ERROR_SUCCESS);
  BOOL connected = FALSE;
  EXPECT_EQ(WNetIsConnectedW(u"\\\\OFFICE\\music", &connected), ERROR_SUCCESS);
  EXPECT_TRUE(connected);
  // connected is still TRUE from the check above, so this passes only if the call writes FALSE for
  // a share that is not connected.
  EXPECT_EQ(WNetIsConnectedW(u"\\\\office\\Photos", &connected), ERROR_SUCCESS);
  EXPECT_FALSE(connected);
  EXPECT_EQ(WNetCancelConnection2W(u"\\\\office\\IPC$", CONNECT_UPDATE_PROFILE, FALSE), ERROR_NOT_CONNECTED);
  EXPECT_EQ(WNetCancelConnection2W(u"\\\\office\\music", CONNECT_UPDATE_PROFILE, FALSE), ERROR_SUCCESS);
  EXPECT_EQ(WNetIsConnectedW(u"\\\\Office\\Music", &connected), ERROR_SUCCESS);
  EXPECT_FALSE(connected);
  EXPECT_EQ(WNetIsConnectedW(u"Music", &connected), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(WNetIsConnectedW(u"\\\\office\\Music", nullptr), ERROR_INVALID_PARAMETER);
}

TEST_F(WNetTest, TheBackendsErrorsPassThrough) {
  for (DWORD error : {ERROR_BAD_NETPATH, ERROR_BAD_NET_NAME, ERROR_LOGON_FAILURE, ERROR_NOT_SUPPORTED,
                      ERROR_SESSION_CREDENTIAL_CONFLICT}) {
    // Replaced on each pass, so the mount meets just the error under test.
    fake_.mountResults = {error};
    EXPECT_EQ(Use(u"\\\\office\\Music", u"guest", u""), error);
  }
  // A failed mount must leave no share recorded.
  EXPECT_TRUE(fake_.mounted.empty());
}

}  // namespace
