// The main window's profile box and Manage Profiles, through the profile box
// both kinds of window share.
#include "app/host/main_window_ids.h"
#include "utility/main_window/wendock_utility_window.h"

void WendockUtilityWindow::OnManageProfiles() { profileCombo.ManageProfiles(&session, manualSheet); }

void WendockUtilityWindow::OnProfileSelected() {
  profileCombo.OnSelectionChanged(&session, manualSheet, [this] { AttachSessionToManualSheet(); });
}

void WendockUtilityWindow::RefreshProfileCombo() { profileCombo.Refresh(&session); }
