// wd_draw_images OUTPUT-FOLDER [CONTACT-SHEET.png]: writes every icon and
// picture of the program as PNG files into the folder.
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <cstdio>

#include "tools/res/draw_images.h"

namespace {

// The picture is encoded in memory first, so a failed encoding returns before the target is opened
// and a file already there is not emptied.
bool WritePng(const QImage &image, const QString &path) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!image.save(&buffer, "PNG")) return false;
  QFile file(path);
  // write() returns the number of bytes taken or -1, so a short write counts as a failure too.
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: wd_draw_images OUTPUT-FOLDER [CONTACT-SHEET.png]\n");
    return 2;
  }
  QDir folder(QString::fromLocal8Bit(argv[1]));
  // mkpath(".") makes the folder itself with its missing parents, and also succeeds when the
  // folder exists.
  if (!folder.mkpath(".")) {
    std::fprintf(stderr, "wd_draw_images: cannot create %s\n", argv[1]);
    return 1;
  }
  std::vector<DrawnImage> images = DrawAllImages();
  for (const DrawnImage &drawn : images) {
    if (!WritePng(drawn.image, folder.filePath(drawn.fileName))) {
      std::fprintf(stderr, "wd_draw_images: cannot write %s\n", qPrintable(drawn.fileName));
      return 1;
    }
  }
  // This path is used as given, not joined to the output folder.
  if (argc == 3 && !WritePng(ContactSheet(images), QString::fromLocal8Bit(argv[2]))) {
    std::fprintf(stderr, "wd_draw_images: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
