// The gallery program renders every sample to a PNG that shows something.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdlib>
#include <set>
#include <string>

#include "tests/support/temp_user_folders.h"

namespace {

// Runs the gallery program through the shell into a temporary folder and requires a successful
// exit, then loads each named PNG.
TEST(GalleryTest, EverySampleIsRenderedToAPictureWithContent) {
  TempUserFolders folders;
  std::string command =
      std::string(WD_UI_GALLERY) + " " + folders.root() + " > " + folders.root() + "/written.txt";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (const char *name : {"list_report", "list_custom_draw", "property_sheet", "wizard", "toolbar",
                           "tree_time", "drawing", "menu", "message_box", "file_dialog"}) {
    QImage image(QString::fromStdString(folders.root() + "/" + name + ".png"));
    ASSERT_FALSE(image.isNull()) << name;
    std::set<QRgb> colours;
    // Sampling every third pixel both ways reads about a ninth of the picture; five different
    // colours among those samples are enough to pass.
    for (int y = 0; y < image.height(); y += 3) {
      for (int x = 0; x < image.width(); x += 3) colours.insert(image.pixel(x, y));
    }
    EXPECT_GT(colours.size(), 4u) << name << " shows more than a background";
  }
}

}  // namespace
