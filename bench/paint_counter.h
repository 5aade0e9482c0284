// Counts the paint events of the widgets it watches: the application's
// widgets when installed on qApp.
#pragma once

#include <QEvent>
#include <QObject>
#include <cstdint>

class PaintCounter : public QObject {
 public:
  int64_t paints = 0;

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) ++paints;
    return QObject::eventFilter(watched, event);
  }
};
