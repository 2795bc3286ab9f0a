// Every test program runs with a QApplication on the offscreen platform and a
// private, empty HOME, so that widget tests need no display and no test reads
// or writes the real user's settings, caches or logs.
#include "platform/testing/PrivateHome.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>
#include <cstdlib>

int main(int argc, char **argv)
{
    QTemporaryDir scratch;
    hdUsePrivateHome(scratch);

    ::testing::InitGoogleTest(&argc, argv);
#ifdef HD_TEST_NO_APP
    return RUN_ALL_TESTS();
#else
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
#endif
}
