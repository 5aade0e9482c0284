// The floor of Wendock Utility's start for scripts/bench-cold-start: Qt
// Widgets showing a window with the main window's menu bar and the same kinds
// and counts of controls (the station list, the pane and its texts, the
// profile choice and the buttons, hidden as they start), made once.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>
#include <QWidget>

namespace {

// Shows a bare Qt window shaped like the utility's main window, as the least time that such a set
// of controls can take to start. The menus, the station list, the pane and the buttons are made
// once, at fixed positions without a layout, and nothing is connected to them, so choosing a menu
// item does nothing. Everything on the window is its child and is deleted with it.
void AddMenus(QMenuBar *bar) {
  QMenu *file = bar->addMenu("&File");
  for (const char *item : {"&Open Configuration File...", "&Import Configuration File...", "&Save Configuration File...",
                           "&Revert...", "Configure O&ther...", "Res&can", "Check for &Updates...",
                           "Pr&eferences...", "E&xit"}) {
    file->addAction(item);
  }
  QMenu *station = bar->addMenu("&Base Station");
  for (const char *item : {"&Assist Me...", "&Manual Setup...", "&Identify...", "&Restart...", "&Upload Firmware...",
                           "Upload &Newest Firmware", "Restore &Default Settings...", "Manage &Profiles...",
                           "&Status", "&Logs and Statistics", "&Equivalent Network Password...",
                           "Add Wireless &Clients..."}) {
    station->addAction(item);
  }
  QMenu *settings = bar->addMenu("&Settings");
  for (const char *item : {"&Summary", "&Wendock", "&Internet", "&Music", "&Printers", "&Disks", "Ad&vanced"}) {
    settings->addAction(item);
  }
  bar->addMenu("&Help")->addAction("Wendock Utility &Help");
}

// Buttons share one row and size and differ in x alone. A shown and a hidden button may have the
// same place, as Continue and Update do at 710.
QPushButton *AddButton(QWidget *window, const char *text, int x, bool shown) {
  auto *button = new QPushButton(text, window);
  button->setGeometry(x, 560, 90, 26);
  // Hiding a child explicitly keeps it hidden when the window is shown later; a shown one appears
  // only together with the window.
  button->setVisible(shown);
  return button;
}

}  // namespace

int main(int argc, char **argv) {
  // Qt needs the application object before the first widget or pixmap. Being declared first, it is
  // also destroyed after the window.
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle("Wendock Utility");
  window.resize(810, 600);
  AddMenus(new QMenuBar(&window));

  auto *list = new QTreeWidget(&window);
  list->setHeaderHidden(true);
  list->setGeometry(10, 30, 186, 560);
  auto *pane = new QWidget(&window);
  // The list ends at x 196 and the pane runs from 207 to 800, which leaves a margin of 10 in the
  // window's 810.
  pane->setGeometry(207, 30, 593, 520);
  QPixmap picture(128, 128);
  picture.fill(Qt::lightGray);
  auto *image = new QLabel(pane);
  image->setPixmap(picture);
  image->setGeometry(10, 10, 128, 128);
  // Each text is 20 high and the next starts 26 lower, so the four stand at 10, 36, 62 and 88.
  int y = 10;
  for (const char *text : {"No base stations were found.", "Wendock Utility looks for base stations on your network.",
                           "Check that the base station is on and connected.", "Click Rescan to look again."}) {
    (new QLabel(text, pane))->setGeometry(150, y, 430, 20);
    y += 26;
  }
  (new QLabel("Profile:", &window))->hide();
  auto *profiles = new QComboBox(&window);
  profiles->addItems({"Home", "Office"});
  profiles->hide();
  (new QLabel("Translators: keep the button titles short.", &window))->hide();
  AddButton(&window, "More Info...", 207, true);
  AddButton(&window, "Rescan", 318, false);
  AddButton(&window, "Help", 207, false);
  AddButton(&window, "Go Back", 620, false);
  AddButton(&window, "Continue", 710, true)->setDefault(true);
  AddButton(&window, "Revert", 620, false);
  AddButton(&window, "Update", 710, false);
  window.show();
  // Returns once the window, the only one, has been closed.
  return QApplication::exec();
}
