// librnqent.so as a program uses it: linked as a shared library, beside the program's own
// copy of the window layer.  The wait pointer is the one thing a program relies on across
// that boundary, so it is checked through Qt's application-wide override cursor.
#include <gtest/gtest.h>

#include <QCursor>
#include <QGuiApplication>

#include "rnqent.h"
#include "ui/pointer.h"

namespace {

bool waitCursorShown() {
  const QCursor* cursor = QGuiApplication::overrideCursor();
  return cursor && cursor->shape() == Qt::WaitCursor;
}

TEST(SharedLibrary, WaitPointerReachesTheProgramsApplication) {
  IPointer::setSystemPointer(SPTR_ARROW);  // makes the program's application object
  ASSERT_NE(QGuiApplication::instance(), nullptr);
  EXPECT_TRUE(beginWaitCursor());
  EXPECT_TRUE(beginWaitCursor());
  EXPECT_TRUE(waitCursorShown());
  EXPECT_TRUE(endWaitCursor());
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(SharedLibrary, PlainFunctions) {
  EXPECT_EQ(dllVer(), 2.0f);
  char text[] = "abc  ";
  EXPECT_EQ(trimspaces(text), text + 2);
  char buffer[RNQ_TEXT_BUFFER_SIZE];
  EXPECT_STREQ(techSupport(buffer),
               "RNQ Enterprises\nKobel/2 project, 1 Ledger Lane\nBalance City, ST 00000\n\nsupport@kobel2.example");
}

}  // namespace
