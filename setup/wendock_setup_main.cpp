// WendockSetup: the installer bootstrapper.
#include "setup/wendock_setup.h"

int main(int argc, char **argv) {
  return WendockSetupMain(argc, argv);
}
