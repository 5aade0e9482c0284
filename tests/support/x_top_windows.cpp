/*
 * Reads what the X server knows about the windows on screen and copies it into plain records.
 * Mapped walks the window tree through Collect, which asks Title for the name of each viewable
 * window, and Find searches a fresh walk for an exact title. Uniform and Picture fetch pixels for
 * a window id. The requests share one connection and no result is kept between calls, so an id may
 * outlive its window.
 */
#include "tests/support/x_top_windows.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// A window manager's frame holds the client a level or two down.
constexpr int kDeepestClient = 3;

// A window may go between a look-up and the next request about it: such an
// error only means that it is gone, never the end of the test process (the
// default handler exits).
int IgnoreError(Display *, XErrorEvent *) {
  // Xlib ignores this value; callers learn of the failure from the result of the request itself.
  return 0;
}

}  // namespace

XTopWindows::XTopWindows() : display_(XOpenDisplay(nullptr)) {
  // The handler belongs to the whole process, so it also covers other Xlib connections and stays
  // after this object goes.
  XSetErrorHandler(IgnoreError);
}

XTopWindows::~XTopWindows() {
  if (display_) XCloseDisplay(display_);
}

bool XTopWindows::WindowManagerRunning() {
  if (!display_) return false;
  Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  // A missing property still gives Success, so the count decides. The length 1 is in 32-bit units,
  // room for one window id.
  bool found = XGetWindowProperty(display_, DefaultRootWindow(display_), check, 0, 1, False, XA_WINDOW, &type,
                                  &format, &count, &after, &data) == Success &&
               count == 1;
  if (data) XFree(data);
  return found;
}

std::string XTopWindows::Title(unsigned long window) {
  Atom netName = XInternAtom(display_, "_NET_WM_NAME", False);
  Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  std::string title;
  // 1024 units of 32 bits read at most 4096 bytes of title. A property of another type also gives
  // Success, but without its data, hence the check of the type.
  if (XGetWindowProperty(display_, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data && type == utf8) {
    title.assign(reinterpret_cast<char *>(data), count);
  }
  if (data) XFree(data);
  if (!title.empty()) return title;
  char *name = nullptr;
  if (XFetchName(display_, window, &name) && name) {
    title = name;
    XFree(name);
  }
  return title;
}

// Children of the root are examined at depth 0, so a client is found down to depth 3, the fourth
// level below the root.
void XTopWindows::Collect(unsigned long window, int depth, std::vector<XTopWindow> *out) {
  Window root = 0, parent = 0;
  Window *children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display_, window, &root, &parent, &children, &count)) return;
  for (unsigned int i = 0; i < count; ++i) {
    XWindowAttributes attributes;
    // Nothing below an unviewable window can be viewable, so its whole subtree is skipped.
    if (!XGetWindowAttributes(display_, children[i], &attributes) || attributes.map_state != IsViewable)
      continue;
    std::string title = Title(children[i]);
    if (title.empty()) {
      // Only untitled windows are searched further; a titled one counts as the client and its
      // children are left out.
      if (depth < kDeepestClient) Collect(children[i], depth + 1, out);
      continue;
    }
    XTopWindow found;
    found.id = children[i];
    found.title = title;
    found.width = attributes.width;
    found.height = attributes.height;
    Window child = 0;
    // The attributes give a position relative to the parent, which may be a frame, so the window's
    // own origin is translated to the root.
    XTranslateCoordinates(display_, children[i], root, 0, 0, &found.x, &found.y, &child);
    out->push_back(found);
  }
  if (children) XFree(children);
}

std::vector<XTopWindow> XTopWindows::Mapped() {
  std::vector<XTopWindow> windows;
  if (display_) Collect(DefaultRootWindow(display_), 0, &windows);
  return windows;
}

XTopWindow XTopWindows::Find(const std::string &title) {
  for (const XTopWindow &window : Mapped()) {
    if (window.title == title) return window;
  }
  return {};
}

bool XTopWindows::Uniform(uintptr_t window, int x, int y, int width, int height) {
  if (!display_) return false;
  // The server refuses a rectangle that leaves the window or the screen, and the image is then
  // null.
  XImage *image = XGetImage(display_, window, x, y, static_cast<unsigned>(width),
                            static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (!image) return false;
  const unsigned long first = XGetPixel(image, 0, 0);
  bool uniform = true;
  for (int row = 0; row < height && uniform; ++row) {
    for (int column = 0; column < width && uniform; ++column)
      uniform = XGetPixel(image, column, row) == first;
  }
  XDestroyImage(image);
  return uniform;
}

uint64_t XTopWindows::Picture(uintptr_t window) {
  XWindowAttributes attributes;
  if (!display_ || !XGetWindowAttributes(display_, window, &attributes)) return 0;
  XImage *image = XGetImage(display_, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (!image) return 0;
  // FNV-1a over the rows.
  uint64_t digest = 14695981039346656037ull;
  for (int row = 0; row < image->height; ++row) {
    const unsigned char *bytes =
        reinterpret_cast<const unsigned char *>(image->data) + row * image->bytes_per_line;
    // Hashes only the bytes that hold pixels, not the padding at the row's end: 10 pixels of 24
    // bits are 30 bytes in a row padded to 32.
    for (int index = 0; index < image->width * image->bits_per_pixel / 8; ++index) {
      digest = (digest ^ bytes[index]) * 1099511628211ull;
    }
  }
  XDestroyImage(image);
  return digest;
}

uintptr_t XTopWindows::TransientFor(uintptr_t window) {
  Window owner = 0;
  if (!display_ || !XGetTransientForHint(display_, window, &owner)) return 0;
  return owner;
}
