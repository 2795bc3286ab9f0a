#include "platform/tyl/TYLRunInfoPhoto.h"

#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QList>
#include <gtest/gtest.h>

namespace {

TEST(TYLRunInfoPhoto, EveryCopyHoldsItsOwnReference)
{
    auto *location = new ZNPhotoLocation(ZNQtPath(QStringLiteral("/photos/a.jpg")));
    {
        TYLRunInfoPhoto photo;
        photo.setLocation(location);
        photo.setFlags(true, false);
        EXPECT_EQ(location->refCount(), 2);
        QList<TYLRunInfoPhoto> list{photo, photo};
        EXPECT_EQ(location->refCount(), 4);
        EXPECT_TRUE(list.at(1).firstFlag());
        EXPECT_FALSE(list.at(1).secondFlag());
        list.removeFirst();
        EXPECT_EQ(location->refCount(), 3);
        photo = TYLRunInfoPhoto();   // assigning an empty photo gives the reference back
        EXPECT_EQ(photo.location(), nullptr);
        EXPECT_EQ(location->refCount(), 2);
        list[0] = list[0];           // self-assignment keeps it
        EXPECT_EQ(location->refCount(), 2);
    }
    EXPECT_EQ(location->refCount(), 1);
    location->release();
}

} // namespace
