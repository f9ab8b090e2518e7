// The alert shown with no window under it, after the program's event loop has ended: a quit that
// waits for an export. In a program of its own: the quit stays in force for the process.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include "Sillwork/MainBundle.h"
#include "Vellumrix/Platform/QtFilePanels.h"

using namespace vx;

TEST(Alert, AfterTheQuitItStaysUntilReadAndIsTitledWithTheProgramsName) {
  sillwork::MainBundle bundle = sillwork::MainBundle::host();
  bundle.displayName = "Vellumrix";
  sillwork::MainBundle::setMain(bundle);
  // The program's event loop, ended by Quit, and its windows closed: the last one going ends
  // every event loop once more.
  auto* window = new QWidget;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  QTimer::singleShot(0, [] { QCoreApplication::quit(); });
  QCoreApplication::exec();
  QApplication::closeAllWindows();
  QCoreApplication::processEvents();  // as the quit does while it waits
  bool seen = false;
  // Twice: the box is still there a turn later, until OK.
  QTimer::singleShot(0, [&] {
    QTimer::singleShot(20, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      seen = true;
      EXPECT_EQ(box->windowTitle(), "Vellumrix");
      EXPECT_EQ(box->icon(), QMessageBox::Warning);
      EXPECT_EQ(box->text(), "Something went wrong");
      EXPECT_EQ(box->informativeText(), "The export couldn’t be saved: the disk is full.");
      ASSERT_EQ(box->buttons().size(), 1);
      box->buttons().front()->click();
    });
  });
  platform::QtFilePanels().alert("Something went wrong", "The export couldn’t be saved: the disk is full.");
  EXPECT_TRUE(seen);
}
