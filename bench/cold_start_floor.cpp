// The floor of a window program's start for scripts/bench-cold-start: Qt
// Widgets showing one empty window.
#include <QApplication>
#include <QWidget>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.resize(400, 300);
  window.show();
  return QApplication::exec();
}
