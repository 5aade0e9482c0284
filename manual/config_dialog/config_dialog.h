// ConfigDialog: a top-level window (template 134) showing one station or one
// configuration file. The main window's list of open windows owns it; it
// takes itself off that list when it closes. Its sheet, toolbar and
// commands are not built yet: it shows the template and answers the main
// window's questions.
#pragma once

#include <memory>
#include <string>

#include "platform/ui/ui.h"

class BaseStationConfigWin;

class ConfigDialog : public CDialog {
 public:
  // For a configuration file: the window owns the session.
  ConfigDialog(BaseStationConfigWin *session, CWnd *parent);
  ~ConfigDialog() override;

  BaseStationConfigWin *session() const { return session_.get(); }
  // The file shown, empty for a station.
  const std::string &filePath() const { return filePath_; }
  void SetFile(const std::string &path, const CString &title);

  // False while a read, a write or a device command runs in the window.
  bool IsIdle() const { return !operationRunning; }
  // The session's station name; empty without a session or a name.
  void GetBaseStationName(CString &out) const;

  bool operationRunning = false;

 protected:
  DECLARE_MESSAGE_MAP()
  BOOL OnInitDialog() override;
  void OnActivate(UINT state, CWnd *other, BOOL minimized);
  void OnClose();
  void PostNcDestroy() override;

 private:
  std::unique_ptr<BaseStationConfigWin> session_;
  std::string filePath_;
  CString title_;
};
