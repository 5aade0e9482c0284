// ConfigDialog: a station or a configuration file in a top-level window of
// its own (template 134), with a session of its own. The main window's list
// of open windows owns it; it leaves that list as it closes. Its sheet,
// toolbar and commands are not built yet: it shows the template and answers
// the main window's questions.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ui.h"

class BaseStation;
class BaseStationConfigWin;

class ConfigDialog : public CDialog {
 public:
  // Both throw kGenericErr (-6700) when the accelerators cannot be loaded.
  ConfigDialog(BaseStation *station, CWnd *parent);
  // For a configuration file: the window takes the session read from it.
  ConfigDialog(BaseStationConfigWin *fileSession, CWnd *parent);
  ~ConfigDialog() override;

  BaseStationConfigWin *session() const { return session_.get(); }
  // A station rather than a configuration file.
  bool ShowsStation() const { return showsStation_; }
  // The file shown, empty for a station.
  const std::string &filePath() const { return filePath_; }
  void SetFile(const std::string &path, const CString &title);

  // False while a read, a write or a station command runs in the window.
  bool IsIdle() const { return !operationRunning; }
  // The session's station name; empty without a session.
  void GetBaseStationName(CString &out) const;

  BOOL PreTranslateMessage(MSG *msg) override;
  void PostNcDestroy() override;

  bool operationRunning = false;

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override;
  void OnActivate(UINT state, CWnd *other, BOOL minimized);
  // Update (IDOK), Escape and the close box all close the window for good,
  // so that it leaves the main window's open windows.
  void OnOK() override;
  void OnCancel() override;
  void OnClose();

 private:
  std::unique_ptr<BaseStationConfigWin> session_;
  bool showsStation_ = false;
  std::string filePath_;
  CString title_;
  HACCEL accelerators_ = nullptr;
};
