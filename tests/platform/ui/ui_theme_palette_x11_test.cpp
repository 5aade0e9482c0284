// The colours under a desktop theme that brings a palette of its own (a KDE
// session's colour scheme): windows still draw Fusion's colours, and the
// windows made one after another share the application palette's key, on
// which the style's pixmap cache depends. The theme is read when the Qt
// application is made, so a second process of this program plays the
// session.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "platform/ui/ui.h"
#include "platform/ui/ui_host.h"
#include "platform/ui/ui_test.h"
#include "tests/support/helper_process.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr char kHelperVariable[] = "WD_THEME_PALETTE_TEST_CONFIG";

// A dark colour scheme, unlike Fusion's in every group.
constexpr char kDarkScheme[] =
    "[Colors:Window]\nBackgroundNormal=49,54,59\nForegroundNormal=239,240,241\n"
    "[Colors:Button]\nBackgroundNormal=49,54,59\nForegroundNormal=239,240,241\n"
    "[Colors:View]\nBackgroundNormal=35,38,41\nForegroundNormal=239,240,241\n"
    "[Colors:Selection]\nBackgroundNormal=61,174,233\nForegroundNormal=239,240,241\n";

bool SameColours(const QPalette &a, const QPalette &b) {
  for (int group = 0; group < QPalette::NColorGroups; ++group) {
    for (int role = 0; role < QPalette::NColorRoles; ++role) {
      const auto colourGroup = static_cast<QPalette::ColorGroup>(group);
      const auto colourRole = static_cast<QPalette::ColorRole>(role);
      if (a.brush(colourGroup, colourRole) != b.brush(colourGroup, colourRole)) return false;
    }
  }
  return true;
}

// The session's side, with the configuration folder config: prints
// "theme <0|1>" (the theme's palette is not Fusion's), then for each of two
// windows with a push button "window <colours Fusion's 0|1> <key shared 0|1>".
int PlayKdeSession(const std::string &config) {
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("XDG_CURRENT_DESKTOP", "KDE", 1);
  setenv("KDE_SESSION_VERSION", "5", 1);
  static int argc = 1;
  static char name[] = "wendock";
  static char *argv[] = {name, nullptr};
  new QApplication(argc, argv);
  const std::unique_ptr<QStyle> fusion(QStyleFactory::create("Fusion"));
  const QPalette standard = fusion->standardPalette();
  printf("theme %d\n", !SameColours(QApplication::palette(), standard));
  ui::test::Prepare();
  for (int made = 0; made < 2; ++made) {
    CWnd window;
    CButton button;
    if (!window.CreateEx(0, nullptr, u"Question", WS_OVERLAPPED | WS_VISIBLE, CRect(0, 0, 200, 80), nullptr, 0) ||
        !button.Create(u"Cancel", BS_PUSHBUTTON | WS_VISIBLE, CRect(0, 0, 80, 24), &window, IDCANCEL)) {
      return 1;
    }
    ui::test::Pump();
    const QPalette &drawn = ui::WidgetOf(button.m_hWnd)->palette();
    const qint64 key = QApplication::palette().cacheKey();
    printf("window %d %d\n", SameColours(drawn, standard),
           drawn.cacheKey() == key && ui::WidgetOf(window.m_hWnd)->palette().cacheKey() == key);
    window.DestroyWindow();
  }
  fflush(stdout);
  return 0;
}

[[maybe_unused]] const bool gHelperRan = RunHelperRoleIfAsked(kHelperVariable, PlayKdeSession);

TEST(ThemePaletteTest, UnderADarkDesktopSchemeWindowsDrawFusionsColoursAndShareOnePaletteKey) {
  TempFolder config("wd-theme");
  std::ofstream(config.File("kdeglobals")) << kDarkScheme;
  HelperProcess session(kHelperVariable, config.path());
  ASSERT_EQ(session.Line(), "theme 1") << "the desktop's scheme did not reach Qt";
  for (int window = 0; window < 2; ++window) {
    SCOPED_TRACE(window);
    EXPECT_EQ(session.Line(), "window 1 1");
  }
  EXPECT_EQ(session.Wait(), 0);
}

}  // namespace
