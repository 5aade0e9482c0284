// ProfileCombo: the profile box of the main window and of a configuration
// window. Its items are the station's profiles, then a separator, "Create
// Profile..." and "Edit Profiles...". Profiles with an empty name are left
// out, so each profile item carries its profile index as item data and the
// box is always searched by that, never by position. GUI thread only.
#pragma once

#include <functional>

#include "platform/ui/ui.h"

class BaseStationConfigWin;
class ManualConfigSheet;

class ProfileCombo {
 public:
  ProfileCombo(CWnd *parent, UINT comboId, UINT labelId) : parent_(parent), comboId_(comboId), labelId_(labelId) {}

  // Adds the three fixed items; once, after the window is made.
  void AddFixedItems();
  // Refills the profiles and selects the current one; the box and its label
  // show only for a station with Prof and more than one profile.
  void Refresh(BaseStationConfigWin *session);
  // The box's selection changed. Pages are stored through sheet before a
  // profile changes; rebind fills the window again after a switch.
  void OnSelectionChanged(BaseStationConfigWin *session, ManualConfigSheet *sheet,
                          const std::function<void()> &rebind);
  // The profiles dialog on the session's station, then the box refilled;
  // nothing without Prof or when the pages cannot be stored.
  void ManageProfiles(BaseStationConfigWin *session, ManualConfigSheet *sheet);

  // The profile index of the current profile.
  int CurrentIndex() const { return currentIndex_; }

 private:
  void CreateProfile(BaseStationConfigWin *session, ManualConfigSheet *sheet);
  void SwitchTo(int index, BaseStationConfigWin *session, ManualConfigSheet *sheet,
                const std::function<void()> &rebind);
  void SelectCurrent();
  int FixedItemsStart() const;

  CWnd *parent_;
  UINT comboId_;
  UINT labelId_;
  int currentIndex_ = 0;
};
