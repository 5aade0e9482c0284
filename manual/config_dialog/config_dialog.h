// ConfigDialog: a station or a configuration file in a top-level window of
// its own (template 134). A station gets a session of its own; a file is
// shown through the session it was read into. The main window's list of
// open windows owns it; it leaves that list as it closes.
#pragma once

#include <memory>

#include "platform/ui/ui.h"

class BaseStation;
class BaseStationConfigWin;

class ConfigDialog : public CDialog {
 public:
  // Throws kGenericErr (-6700) when the accelerators cannot be loaded.
  ConfigDialog(BaseStation *station, CWnd *parent);
  ConfigDialog(BaseStationConfigWin *fileSession, CWnd *parent);
  ~ConfigDialog() override;

  BaseStationConfigWin *session() const { return session_; }
  // A station rather than a configuration file.
  bool ShowsStation() const { return ownSession_ != nullptr; }
  // No read, write or station command runs in this window.
  bool IsIdle() const;
  // The session's station name; empty without a session.
  void GetBaseStationName(CString &out) const;

  BOOL PreTranslateMessage(MSG *msg) override;
  void PostNcDestroy() override;

 protected:
  DECLARE_MESSAGE_MAP()
  void OnActivate(UINT state, CWnd *other, BOOL minimized);
  void OnClose();

 private:
  std::unique_ptr<BaseStationConfigWin> ownSession_;
  BaseStationConfigWin *session_ = nullptr;
  HACCEL accelerators_ = nullptr;
};
