// Resources compiled into the program: found by type and integer id or name,
// as the Windows resource calls do, plus the parsed records the UI layer needs
// (dialog templates, menus, accelerator tables, icons). No Qt here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/msg/msg_types.h"

struct HINSTANCE__;
using HINSTANCE = HINSTANCE__ *;
using HMODULE = HINSTANCE;
struct HRSRC__;
using HRSRC = HRSRC__ *;
using HGLOBAL = void *;
using LPWSTR = WCHAR *;

// An integer id in place of a name, as MAKEINTRESOURCE does.
inline LPCWSTR MAKEINTRESOURCEW(uintptr_t id) {
  return reinterpret_cast<LPCWSTR>(id & 0xFFFF);
}
inline bool IS_INTRESOURCE(LPCWSTR name) {
  return (reinterpret_cast<uintptr_t>(name) >> 16) == 0;
}

// The program's own module; every lookup searches the resources linked in.
HINSTANCE AfxGetResourceHandle();

// Type and name are integer ids (MAKEINTRESOURCEW) or UTF-16 names, compared
// case-insensitively as Windows does. Null when absent.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
const void *LockResource(HGLOBAL loaded);
DWORD SizeofResource(HMODULE module, HRSRC resource);
// Copies string `id` into `buffer` (at most size - 1 units and a 0); returns
// the units copied, 0 when the string is absent. With size 0, stores a
// pointer to the read-only text in *buffer and returns its length.
int32_t LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int32_t size);

namespace res {

// A string resource as text; empty when absent.
std::u16string LoadString(UINT id);

// Dialog templates: sizes and positions in dialog units.
struct DialogControl {
  std::u16string className;  // "BUTTON", "EDIT", "STATIC", "COMBOBOX", "SysListView32", ...
  uint32_t id = 0;           // full 32 bits
  std::u16string text;
  uint32_t style = 0;  // WS_* and the class's own style bits
  uint32_t exStyle = 0;
  int32_t x = 0, y = 0, cx = 0, cy = 0;
  uint32_t iconId = 0;  // an SS_ICON static: the icon the template shows in it; 0 for none
};

struct DialogTemplate {
  uint32_t id = 0;
  std::u16string caption;
  uint32_t style = 0;
  uint32_t exStyle = 0;
  int32_t x = 0, y = 0, cx = 0, cy = 0;
  std::u16string fontName;
  uint16_t pointSize = 0;
  uint32_t menuId = 0;  // 0: no menu
  std::vector<DialogControl> controls;
};

// Null when the program has no dialog template `id`.
const DialogTemplate *FindDialogTemplate(uint32_t id);

// Menus: a bar or popup of items; an item with children is a popup.
struct MenuItem {
  uint32_t id = 0;  // 0 for a separator or a popup
  std::u16string text;  // '&' marks the mnemonic; '\t' precedes the shortcut text
  bool separator = false;
  bool grayed = false;
  bool checked = false;
  std::vector<MenuItem> children;
};

struct MenuTemplate {
  uint32_t id = 0;
  std::vector<MenuItem> items;
};

const MenuTemplate *FindMenuTemplate(uint32_t id);

// Accelerator tables: virtual-key codes with FVIRTKEY/FCONTROL/FSHIFT/FALT.
struct Accelerator {
  uint8_t flags = 0;
  uint16_t key = 0;
  uint16_t command = 0;
};

const std::vector<Accelerator> *FindAcceleratorTable(uint32_t id);

// Icons: PNG bytes of icon `id` drawn at `size` pixels (the nearest size the
// icon has when that one is absent); empty when there is no such icon.
std::vector<uint8_t> LoadIconPng(uint32_t id, int32_t size);

// The version record.
struct VersionInfo {
  std::u16string productName;
  std::u16string productVersion;  // from the build's project version
  std::u16string legalCopyright;
};

const VersionInfo &ProgramVersionInfo();

}  // namespace res

// Window and control style bits that templates and the UI layer share.
constexpr DWORD WS_OVERLAPPED = 0x00000000;
constexpr DWORD WS_POPUP = 0x80000000;
constexpr DWORD WS_MINIMIZE = 0x20000000;
constexpr DWORD WS_VISIBLE = 0x10000000;
constexpr DWORD WS_DISABLED = 0x08000000;
constexpr DWORD WS_CLIPSIBLINGS = 0x04000000;
constexpr DWORD WS_CLIPCHILDREN = 0x02000000;
constexpr DWORD WS_MAXIMIZE = 0x01000000;
constexpr DWORD WS_CAPTION = 0x00C00000;
constexpr DWORD WS_BORDER = 0x00800000;
constexpr DWORD WS_DLGFRAME = 0x00400000;
constexpr DWORD WS_VSCROLL = 0x00200000;
constexpr DWORD WS_HSCROLL = 0x00100000;
constexpr DWORD WS_SYSMENU = 0x00080000;
constexpr DWORD WS_THICKFRAME = 0x00040000;
constexpr DWORD WS_GROUP = 0x00020000;
constexpr DWORD WS_TABSTOP = 0x00010000;
constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
constexpr DWORD WS_EX_CLIENTEDGE = 0x00000200;
constexpr DWORD WS_EX_CONTROLPARENT = 0x00010000;
constexpr DWORD DS_MODALFRAME = 0x00000080;
constexpr DWORD DS_SETFONT = 0x00000040;
constexpr DWORD DS_CENTER = 0x00000800;
constexpr DWORD DS_CONTROL = 0x00000400;

// Accelerator flags.
constexpr uint8_t FVIRTKEY = 0x01;
constexpr uint8_t FSHIFT = 0x04;
constexpr uint8_t FCONTROL = 0x08;
constexpr uint8_t FALT = 0x10;
