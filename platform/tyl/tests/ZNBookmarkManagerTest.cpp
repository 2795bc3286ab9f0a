#include "platform/tyl/ZNBookmarkManager.h"

#include <gtest/gtest.h>

// The main window destroys the manager when it closes; a later use (a new
// window in the same process) starts from an empty manager.
TEST(ZNBookmarkManager, DeletedInstanceComesBackEmpty)
{
    ZNBookmarkManager::sharedInstance()->checkOutPath(ZNQtPath(QStringLiteral("/photos"), true));
    ASSERT_EQ(ZNBookmarkManager::sharedInstance()->checkedOutPaths().size(), 1);

    ZNBookmarkManager::deleteInstance();
    ZNBookmarkManager::deleteInstance();

    EXPECT_TRUE(ZNBookmarkManager::sharedInstance()->checkedOutPaths().isEmpty());
}
