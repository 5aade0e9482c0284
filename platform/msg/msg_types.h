// Windows-shaped types, message numbers and error numbers of the message
// layer. Only the values some caller uses are defined.
#pragma once

#include <cstdint>

#include "platform/sync/win_base.h"

using UINT = uint32_t;
using WORD = uint16_t;
using ATOM = uint16_t;
using WCHAR = char16_t;
using LPCWSTR = const WCHAR *;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using UINT_PTR = uintptr_t;

// Window handles are numbers, never pointers: a slot and a generation, so a
// handle of a destroyed window stays invalid when its slot is used again.
struct HWND__;
using HWND = HWND__ *;

inline HWND const HWND_BROADCAST = reinterpret_cast<HWND>(uintptr_t{0xFFFF});

using WNDPROC = LRESULT (*)(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
using TIMERPROC = void (*)(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

struct POINT {
  int32_t x;
  int32_t y;
};

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;  // GetTickCount when queued
  POINT pt;    // always 0, 0
  DWORD lPrivate;
};

// Window classes: only the procedure and the name are used; the other words
// are carried as given.
struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int32_t cbClsExtra;
  int32_t cbWndExtra;
  void *hInstance;
  void *hIcon;
  void *hCursor;
  void *hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  void *hIconSm;
};

// lParam of WM_CREATE.
struct CREATESTRUCTW {
  void *lpCreateParams;
  void *hInstance;
  void *hMenu;
  HWND hwndParent;
  int32_t cy;
  int32_t cx;
  int32_t y;
  int32_t x;
  int32_t style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

constexpr int32_t CW_USEDEFAULT = static_cast<int32_t>(0x80000000);
constexpr DWORD WS_CHILD = 0x40000000;

constexpr UINT WM_NULL = 0x0000;
constexpr UINT WM_CREATE = 0x0001;
constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_NCDESTROY = 0x0082;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;
// RegisterWindowMessageW hands out numbers from here to 0xFFFF.
constexpr UINT kFirstRegisteredMessage = 0xC000;

constexpr UINT PM_NOREMOVE = 0x0000;
constexpr UINT PM_REMOVE = 0x0001;

constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_FILENAME_EXCED_RANGE = 206;
constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;
constexpr DWORD ERROR_CLASS_DOES_NOT_EXIST = 1411;
constexpr DWORD ERROR_CLASS_HAS_WINDOWS = 1412;
constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;

constexpr WORD LOWORD(uintptr_t value) {
  return static_cast<WORD>(value & 0xFFFF);
}
constexpr WORD HIWORD(uintptr_t value) {
  return static_cast<WORD>((value >> 16) & 0xFFFF);
}
