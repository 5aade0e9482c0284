// Network connections to SMB shares in place of Windows networking: a
// connection is a mount of the share for the user (no drive letter), made
// and removed by the backend of wnet_backend.h. Remote names are UNC paths,
// "\\server\share"; a user name "domain\user" gives the domain, "guest" and
// an empty password connect as guest. Credentials answer the mount only and
// are never saved. Errors are Windows error numbers. One call at a time
// blocks its thread while the backend works.
#pragma once

#include "platform/msg/msg_types.h"
#include "platform/sync/win_base.h"

constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_BAD_NETPATH = 53;
constexpr DWORD ERROR_BAD_NET_NAME = 67;
constexpr DWORD ERROR_SESSION_CREDENTIAL_CONFLICT = 1219;
constexpr DWORD ERROR_LOGON_FAILURE = 1326;
constexpr DWORD ERROR_NOT_CONNECTED = 2250;
constexpr DWORD ERROR_OPEN_FILES = 2401;

constexpr DWORD RESOURCE_GLOBALNET = 0x2;
constexpr DWORD RESOURCETYPE_DISK = 0x1;
constexpr DWORD RESOURCEDISPLAYTYPE_SHARE = 0x3;
constexpr DWORD RESOURCEUSAGE_CONNECTABLE = 0x1;

constexpr DWORD CONNECT_UPDATE_PROFILE = 0x1;
constexpr DWORD CONNECT_REDIRECT = 0x80;

struct NETRESOURCEW {
  DWORD dwScope;
  DWORD dwType;
  DWORD dwDisplayType;
  DWORD dwUsage;
  WCHAR *lpLocalName;
  WCHAR *lpRemoteName;
  WCHAR *lpComment;
  WCHAR *lpProvider;
};

// Connects the share lpRemoteName of a disk resource; the local name must be
// null and flags must hold CONNECT_REDIRECT (ERROR_INVALID_PARAMETER). No
// drive letter is given: accessName, when given, gets an empty text and
// result 0.
DWORD WNetUseConnectionW(HWND owner, const NETRESOURCEW *resource, const WCHAR *password, const WCHAR *userId,
                         DWORD flags, WCHAR *accessName, DWORD *accessNameSize, DWORD *result);

// Removes the connection to the share; ERROR_NOT_CONNECTED when there is
// none, ERROR_OPEN_FILES when it could not be ended.
DWORD WNetCancelConnection2W(const WCHAR *name, DWORD flags, BOOL force);

// In place of looking through the drive letters: whether the share is
// connected now, server and share compared without case.
DWORD WNetIsConnectedW(const WCHAR *remoteName, BOOL *connected);
