// The main window's commands that do not act on the open station: Rescan,
// Preferences.
#include "app/main_window/wendock_utility_window.h"
#include "app/preferences_dialog/wu_prefs_dialog.h"

void WendockUtilityWindow::OnRescanCommand() {
  launchTracking.userActed = true;
  Rescan();
}

void WendockUtilityWindow::OnPreferences() {
  launchTracking.userActed = true;
  WUPrefsDialog prefs(this);
  prefs.DoModal();
}
