// CWinApp: the program's application object, and the run loop of the GUI
// thread: Qt's event loop, which serves the thread's platform/msg queue
// through its wake descriptor, also inside every nested (modal) loop.
//
// A program defines one object of a CWinApp subclass and calls AfxWinMain
// from main(). WM_QUIT (PostQuitMessage) ends the run loop, and every modal
// loop open at the time, with its exit code.
#pragma once

#include <vector>

#include "platform/ui/ui_string.h"
#include "platform/ui/ui_wnd.h"

class CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(LPCWSTR appName = nullptr);
  ~CWinApp() override;

  // FALSE ends the program without running the loop.
  virtual BOOL InitInstance();
  // The loop: returns the exit code of WM_QUIT.
  virtual int Run();
  // Its result is the program's exit code.
  virtual int ExitInstance();
  // The Help command (ID_HELP): opens the help of the active window.
  virtual void OnHelp();
  // Counts and forwards help requests; programs override it to open pages.
  virtual void WinHelp(DWORD_PTR data, UINT command);

  CWnd *m_pMainWnd = nullptr;
  CString m_pszAppName;
  // The arguments after the program's name, joined by blanks; each argument
  // with a blank in it is quoted.
  CString m_lpCmdLine;
  std::vector<CString> m_arguments;
  int m_nExitCode = 0;

 protected:
  static const AFX_MSGMAP *GetThisMessageMap();
  const AFX_MSGMAP *GetMessageMap() const override;
};

CWinApp *AfxGetApp();
CWnd *AfxGetMainWnd();
// Makes the Qt application (offscreen when QT_QPA_PLATFORM says so), loads
// the fonts, sets the style, fills the command line, then runs InitInstance,
// Run and ExitInstance of the one CWinApp object.
int AfxWinMain(int argc, char **argv);
// The HELP command of WinHelp.
constexpr UINT HELP_CONTEXT = 0x0001;
