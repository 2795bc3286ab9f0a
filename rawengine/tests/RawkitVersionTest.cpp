#include "rawengine/core/RawkitVersion.h"

#include <gtest/gtest.h>

TEST(RawkitVersion, ExportedThroughTheSharedLibrary)
{
    EXPECT_GE(RawkitGetInterfaceVersion(), 1);
}
