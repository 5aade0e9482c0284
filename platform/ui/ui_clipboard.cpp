/*
 * Keeps memory blocks in a registry and moves text between them and Qt's clipboard. GlobalAlloc
 * registers a block, and the other memory calls accept a handle only while it is registered.
 * Between OpenClipboard and CloseClipboard, setting data uses up the caller's block, while getting
 * data makes a new one that lives until the close.
 */
#include "platform/ui/ui_clipboard.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <cstring>
#include <set>
#include <vector>

#include "platform/ui/ui_host.h"

namespace {

struct Block {
  std::vector<uint8_t> bytes;
};

std::set<Block *> &Blocks() {
  static std::set<Block *> blocks;
  return blocks;
}

// Looks the pointer up before anything reads through it, so null or a handle not in the set yields
// null.
Block *Valid(HGLOBAL handle) {
  auto *block = static_cast<Block *>(handle);
  return block && Blocks().count(block) ? block : nullptr;
}

bool g_open = false;
std::vector<HGLOBAL> g_handedOut;  // freed when the clipboard closes

}  // namespace

// The flags are ignored: a block starts zeroed with or without GMEM_ZEROINIT.
HGLOBAL GlobalAlloc(UINT, size_t size) {
  auto *block = new Block;
  block->bytes.assign(size, 0);
  Blocks().insert(block);
  return block;
}

void *GlobalLock(HGLOBAL handle) {
  Block *block = Valid(handle);
  return block ? block->bytes.data() : nullptr;
}

BOOL GlobalUnlock(HGLOBAL handle) {
  return Valid(handle) != nullptr;
}

size_t GlobalSize(HGLOBAL handle) {
  Block *block = Valid(handle);
  return block ? block->bytes.size() : 0;
}

HGLOBAL GlobalFree(HGLOBAL handle) {
  Block *block = Valid(handle);
  if (!block) return handle;
  Blocks().erase(block);
  delete block;
  return nullptr;
}

BOOL OpenClipboard(HWND) {
  if (g_open) return FALSE;
  ui::EnsureApplication();
  g_open = true;
  return TRUE;
}

BOOL CloseClipboard() {
  if (!g_open) return FALSE;
  g_open = false;
  for (HGLOBAL handle : g_handedOut) GlobalFree(handle);
  g_handedOut.clear();
  return TRUE;
}

BOOL EmptyClipboard() {
  if (!g_open) return FALSE;
  QApplication::clipboard()->clear();
  return TRUE;
}

HANDLE SetClipboardData(UINT format, HANDLE data) {
  Block *block = Valid(data);
  if (!g_open || !block) return nullptr;
  if (format == CF_UNICODETEXT) {
    // Rounds down to whole units; the text is then cut at the first 0. A 12-byte block holding Hi,
    // a 0 and three more units gives 6 units and the text Hi.
    size_t units = block->bytes.size() / sizeof(char16_t);
    std::u16string text(units, u'\0');
    std::memcpy(text.data(), block->bytes.data(), units * sizeof(char16_t));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    QApplication::clipboard()->setText(ui::ToQString(text));
  } else if (format == CF_DIB || format == CF_BITMAP) {
    // The bytes are not decoded; this picture is what makes hasImage() true.
    QImage picture(1, 1, QImage::Format_RGB32);
    picture.fill(Qt::black);
    QApplication::clipboard()->setImage(picture);
  } else {
    return nullptr;
  }
  // Success uses up the block; after a null return it is still the caller's.
  GlobalFree(data);
  return data;
}

HANDLE GetClipboardData(UINT format) {
  if (!g_open || format != CF_UNICODETEXT || !IsClipboardFormatAvailable(format)) return nullptr;
  std::u16string text = ui::FromQString(QApplication::clipboard()->text());
  // One unit more for the closing 0: Hi takes 6 bytes.
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
  std::memcpy(GlobalLock(handle), text.c_str(), (text.size() + 1) * sizeof(char16_t));
  g_handedOut.push_back(handle);
  return handle;
}

BOOL IsClipboardFormatAvailable(UINT format) {
  ui::EnsureApplication();
  const QMimeData *data = QApplication::clipboard()->mimeData();
  if (!data) return FALSE;
  if (format == CF_UNICODETEXT || format == CF_TEXT) return data->hasText();
  if (format == CF_DIB || format == CF_BITMAP) return data->hasImage();
  return FALSE;
}
