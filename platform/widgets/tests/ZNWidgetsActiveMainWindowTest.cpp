#include "platform/widgets/ZNWidgetsActiveMainWindow.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMainWindow>

#include <gtest/gtest.h>

namespace {

TEST(ZNWidgetsActiveMainWindow, FindsTheMainWindowBehindTheActiveWindow)
{
    EXPECT_EQ(ZNWidgetsActiveMainWindow(), nullptr);

    QMainWindow hidden;
    EXPECT_EQ(ZNWidgetsActiveMainWindow(), nullptr); // not shown: not a candidate

    QMainWindow main;
    main.show();
    EXPECT_EQ(ZNWidgetsActiveMainWindow(), &main);

    // A dialog over the main window is active: its owner is the answer.
    QDialog dialog(&main);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), &dialog);
    EXPECT_EQ(ZNWidgetsActiveMainWindow(), &main);

    dialog.close();
    main.close();
    EXPECT_EQ(ZNWidgetsActiveMainWindow(), nullptr);
}

} // namespace
