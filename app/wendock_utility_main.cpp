// Wendock Utility: the administration program of the base stations.
#include <cstdlib>

#include "app/startup/admin_app.h"

int main(int argc, char **argv) {
  setenv("AVAHI_COMPAT_NOWARN", "1", 0);
  AdminApp app;
  return AfxWinMain(argc, argv);
}
