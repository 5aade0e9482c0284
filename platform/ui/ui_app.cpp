// The Qt application, the message queue served inside Qt's loops, and
// CWinApp.
#include "platform/ui/ui_app.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <QSocketNotifier>
#include <QThread>
#include <cstdlib>

#include "platform/msg/msg_queue.h"
#include "platform/ui/ui_events.h"
#include "platform/ui/ui_gdi.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/ui_list_private.h"
#include "platform/ui/ui_style.h"
#include "platform/ui/ui_tab_private.h"
#include "platform/ui/ui_toolbar_private.h"
#include "platform/ui/ui_lifetime.h"

namespace {

CWinApp *g_app = nullptr;
bool g_quitting = false;
int g_quitCode = 0;

constexpr const char *kFontFolder = "/usr/share/fonts/truetype/dejavu/";

struct FontFile {
  const char *file;
  const char *family;
  const char *style;
};
constexpr FontFile kFontFiles[] = {
    {"DejaVuSans.ttf", "DejaVu Sans", "Book"},
    {"DejaVuSans-Bold.ttf", "DejaVu Sans", "Bold"},
    {"DejaVuSans-Oblique.ttf", "DejaVu Sans", "Oblique"},
    {"DejaVuSans-BoldOblique.ttf", "DejaVu Sans", "Bold Oblique"},
    {"DejaVuSansMono.ttf", "DejaVu Sans Mono", "Book"},
    {"DejaVuSansMono-Bold.ttf", "DejaVu Sans Mono", "Bold"},
};

// Adds only the faces the system's font configuration does not already
// offer: parsing a font file again costs more than the rest of the start.
void LoadFonts() {
  for (const FontFile &font : kFontFiles) {
    // Family and style must both match: a system with only the Book face still gets Bold from the
    // file.
    if (QFontDatabase::styles(QString::fromLatin1(font.family)).contains(QString::fromLatin1(font.style))) continue;
    QFontDatabase::addApplicationFont(QString(kFontFolder) + font.file);
  }
}


}  // namespace

namespace ui {

// WM_QUIT ends every loop that runs: the modal loops and the run loop.
void ServeMessageQueue() {
  int exitCode = 0;
  // False means that WM_QUIT was taken from the queue, with its code in exitCode.
  if (!ProcessPendingMessages(&exitCode)) {
    g_quitting = true;
    g_quitCode = exitCode;
    // Outside any loop (a test's pump) Qt would keep the request and end the
    // next loop at once; Run() looks at g_quitting instead.
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(exitCode);
  }
  ui::RunDuePostNcDestroy();
}

// May be called again: the application is made only while qApp is null, and the set-up after it
// runs once per process. AfxWinMain calls it before InitInstance.
void EnsureApplication(int argc, char **argv) {
  if (!qApp) {
    // QApplication keeps a reference to argc and the argv pointer for its whole life, so neither
    // may be a local of this call.
    static int savedArgc = 1;
    static char name[] = "wendock";
    static char *defaultArgv[] = {name, nullptr};
    if (argc > 0 && argv) {
      savedArgc = argc;
      new QApplication(savedArgc, argv);
    } else {
      new QApplication(savedArgc, defaultArgv);
    }
  }
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  LoadFonts();
  QApplication::setStyle(NewProgramStyle());
  QApplication::setFont(QtFont(DefaultGuiFont()));
  // The loop is to end by WM_QUIT, not because the last visible window went away.
  QApplication::setQuitOnLastWindowClosed(false);
  // Lets Qt watch the queue's wake descriptor, so that whichever loop is running, a nested one
  // included, serves the messages. As a child of qApp the notifier is deleted with it.
  auto *notifier = new QSocketNotifier(GetMessageWakeFd(), QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] { ServeMessageQueue(); });
  InstallEventRouter();
  for (const WindowClass *windowClass : {DialogWindowClass(), ButtonWindowClass(), EditWindowClass(),
                                         StaticWindowClass(), ComboBoxWindowClass(), ProgressWindowClass(),
                                         ListWindowClass(), HeaderWindowClass(), ToolTipWindowClass(), TabWindowClass(),
                                         ToolbarWindowClass(), TreeWindowClass(), DateTimeWindowClass()}) {
    RegisterWindowClass(windowClass);
  }
}

// Forgets a quit noted by ServeMessageQueue; otherwise the next Run() would return the old exit
// code without entering the loop.
void ResetQuit() {
  g_quitting = false;
  g_quitCode = 0;
}

// Writes the code in either case; it is 0 while no quit is noted.
bool QuitRequested(int *exitCode) {
  if (exitCode) *exitCode = g_quitCode;
  return g_quitting;
}

}  // namespace ui

// ---- CWinApp ----

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCWSTR appName) : m_pszAppName(appName) {
  // Set in the constructor, so a global application object is already known when AfxWinMain asks
  // for it. A later object takes the place of an earlier one.
  g_app = this;
}

CWinApp::~CWinApp() {
  // An earlier object that ends must not clear the pointer to a later one.
  if (g_app == this) g_app = nullptr;
}

BOOL CWinApp::InitInstance() {
  return TRUE;
}

int CWinApp::Run() {
  int exitCode = 0;
  // WM_QUIT may have been served before this point, for example in a modal loop inside
  // InitInstance. exec() would then wait for a quit that has already been used up.
  if (!ui::QuitRequested(&exitCode)) exitCode = QApplication::exec();
  m_nExitCode = exitCode;
  return ExitInstance();
}

int CWinApp::ExitInstance() {
  return m_nExitCode;
}

void CWinApp::OnHelp() {
  WinHelp(0, HELP_CONTEXT);
}

void CWinApp::WinHelp(DWORD_PTR, UINT) {}

CWinApp *AfxGetApp() {
  return g_app;
}

CWnd *AfxGetMainWnd() {
  return g_app ? g_app->m_pMainWnd : nullptr;
}

int AfxWinMain(int argc, char **argv) {
  ui::EnsureApplication(argc, argv);
  CWinApp *app = AfxGetApp();
  if (!app) return -1;
  for (int i = 1; i < argc; ++i) {
    CString argument(argv[i]);
    app->m_arguments.push_back(argument);
    if (!app->m_lpCmdLine.IsEmpty()) app->m_lpCmdLine += u' ';
    // The arguments a and b c give the line a "b c"; m_arguments holds them without the quotes.
    app->m_lpCmdLine += argument.Find(u' ') >= 0 ? CString(u"\"") + argument + u"\"" : argument;
  }
  // Without a loop the exit code is what ExitInstance makes of m_nExitCode, which is 0 unless the
  // program set it.
  if (!app->InitInstance()) return app->ExitInstance();
  return app->Run();
}
