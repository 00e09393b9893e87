// Renders the two information windows to PNG files in the build tree, for a person
// to look at.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "rnqdlg.h"
#include "ui/ui.h"

namespace {

QString renderPath(const char* name) {
  QDir dir(QString::fromLocal8Bit(KOBEL_BINARY_DIR "/renders"));
  dir.mkpath(QStringLiteral("."));
  return dir.filePath(QString::fromLatin1(name));
}

void render(IFrameWindow& window, const char* name, int width, int height) {
  window.show();
  ICurrentApplication::current().processMessages();
  QString path = renderPath(name);
  ASSERT_TRUE(window.widget()->grab().save(path, "PNG"));
  QImage image(path);
  EXPECT_EQ(image.width(), width);
  EXPECT_EQ(image.height(), height);
  EXPECT_GT(QFileInfo(path).size(), 0);
}

TEST(Render, ProductInformation) {
  IFrameWindow owner(4096, nullptr, nullptr, IRectangle(0, 0, 640, 480), IFrameWindow::defaultStyle(), "Kobel/2");
  DlgProdInfo window(&owner, "Kobel/2", 1.5, "2003", "12/01/2003");
  render(window, "rnqdlg_product_information.png", 300, 250);
}

TEST(Render, TechnicalSupport) {
  IFrameWindow owner(4096, nullptr, nullptr, IRectangle(0, 0, 640, 480), IFrameWindow::defaultStyle(), "Kobel/2");
  DlgTechSupport window(&owner);
  render(window, "rnqdlg_technical_support.png", 330, 250);
}

}  // namespace
