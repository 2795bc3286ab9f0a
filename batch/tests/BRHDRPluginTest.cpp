// The HDR module's hand-over: which paths an activation sends on, and when.

#include "batch/hdr/BRHDRPlugin.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/tyl/TYLRunInfo.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>

namespace {

TEST(BRHDRPlugin, ActivationSendsThePathsOfPhotosWithALocationAfterItReturns)
{
    struct Case {
        const char *name;
        QList<QString> photos;   // an empty path: a photo without a location
        QStringList sent;
    };
    const Case cases[] = {
        {"no photos", {}, {}},
        {"brackets", {"/photos/a.jpg", "/photos/b.jpg"}, {"/photos/a.jpg", "/photos/b.jpg"}},
        {"one without a location", {"/photos/a.jpg", QString(), "/photos/c.jpg"}, {"/photos/a.jpg", "/photos/c.jpg"}},
    };
    for (const Case &c : cases) {
        BRHDRPlugin module;
        QList<QStringList> received;
        module.setPhotoHandler([&received](const QStringList &paths) { received.append(paths); });
        TYLRunInfo run;
        for (const QString &path : c.photos) {
            TYLRunInfoPhoto photo;
            if (!path.isEmpty()) {
                auto *location = new ZNPhotoLocation(ZNQtPath(path, false));
                photo.setLocation(location);
                location->release();
            }
            run.photos.append(photo);
        }

        EXPECT_EQ(module.activate(run), 0) << c.name;
        EXPECT_TRUE(module.isActive()) << c.name;
        EXPECT_TRUE(received.isEmpty()) << c.name << ": sent during the activation";
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(received, QList<QStringList>{c.sent}) << c.name;
    }
}

} // namespace
