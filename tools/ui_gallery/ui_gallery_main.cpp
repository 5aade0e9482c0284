// wd_ui_gallery FOLDER: renders the window layer's gallery into FOLDER
// (headless unless QT_QPA_PLATFORM names a display).
#include <cstdio>
#include <cstdlib>

#include "tools/ui_gallery/gallery.h"

int main(int argc, char **argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::vector<std::string> errors;
  std::vector<std::string> written = gallery::RenderAll(argv[1], &errors);
  for (const std::string &name : written) printf("%s\n", name.c_str());
  for (const std::string &error : errors) fprintf(stderr, "%s\n", error.c_str());
  return errors.empty() ? 0 : 1;
}
