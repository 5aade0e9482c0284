/*
 * Keeps a depth count in step with Qt's stack of override cursors, so an end without a begin
 * changes nothing.
 */
#include "platform/ui/ui_wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace {
int waitDepth = 0;
}

void BeginWaitCursor() {
  ++waitDepth;
  QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void EndWaitCursor() {
  if (waitDepth == 0) return;
  --waitDepth;
  QGuiApplication::restoreOverrideCursor();
}

int WaitCursorDepth() { return waitDepth; }
