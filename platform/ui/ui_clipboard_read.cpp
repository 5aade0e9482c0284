/*
 * Copies the text on Qt's clipboard straight into the caller's string, with no OpenClipboard and
 * no memory block to free.
 */
#include "platform/ui/ui_clipboard_read.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

BOOL ReadClipboardUnicodeText(std::u16string *text) {
  const QMimeData *data = QApplication::clipboard()->mimeData();
  if (!data || !data->hasText()) return FALSE;
  const QString value = data->text();
  text->assign(reinterpret_cast<const char16_t *>(value.utf16()), static_cast<size_t>(value.size()));
  return TRUE;
}
