// Wendock Utility: the administration program of the base stations.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "utility/startup/admin_app.h"
#include "utility/startup/graphical_session.h"
#include "platform/memory/large_buffers.h"
#include "platform/protect/protect_process.h"

int main(int argc, char **argv) {
  if (!KeepProcessOutOfCoreFiles())
    perror("Wendock Utility: a crash could leave its passwords in a core file");
  MapLargeBuffersSeparately();
  // Runs before AdminApp is constructed, so a missing display ends in one stderr line and exit
  // code 1.
  std::string missing =
      MissingGraphicalSessionText(getenv("DISPLAY"), getenv("WAYLAND_DISPLAY"), getenv("QT_QPA_PLATFORM"));
  if (!missing.empty()) {
    fprintf(stderr, "%s\n", missing.c_str());
    return 1;
  }
  // The final 0 keeps a value already set in the environment.
  setenv("AVAHI_COMPAT_NOWARN", "1", 0);
  // As in MFC, the application object must exist before AfxWinMain, which is not handed it.
  AdminApp app;
  return AfxWinMain(argc, argv);
}
