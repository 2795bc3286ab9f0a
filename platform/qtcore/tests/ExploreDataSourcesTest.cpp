// The catalog's data sources: volumes that come and go between looks.

#include "platform/qtcore/services/IZNExploreDataSourceOnlineListener.h"
#include "platform/qtcore/services/ZNExploreDataSources.h"

#include <gtest/gtest.h>

namespace {

struct Recorder : IZNExploreDataSourceOnlineListener
{
    QStringList online, offline;
    void dataSourceOnline(const QString &root) override { online.append(root); }
    void dataSourceOffline(const QString &root) override { offline.append(root); }
};

} // namespace

TEST(ExploreDataSources, ReportsVolumesThatCameOrWentSinceTheLastLook)
{
    QStringList mounted{"/", "/media/card"};
    ZNExploreDataSources sources([&] { return mounted; });
    Recorder listener;
    sources.addListener(&listener);

    // The first look only learns what is there.
    EXPECT_EQ(sources.lookForNewSources(), 0);
    EXPECT_TRUE(listener.online.isEmpty());
    EXPECT_EQ(sources.knownSources(), (QStringList{"/", "/media/card"}));

    mounted = {"/", "/media/usb"};
    EXPECT_EQ(sources.lookForNewSources(), 2);
    EXPECT_EQ(listener.online, QStringList{"/media/usb"});
    EXPECT_EQ(listener.offline, QStringList{"/media/card"});

    // Nothing changed: nobody hears anything.
    EXPECT_EQ(sources.lookForNewSources(), 0);
    EXPECT_EQ(listener.online.size(), 1);

    // A removed listener hears nothing more; adding twice counts once.
    Recorder other;
    sources.addListener(&other);
    sources.addListener(&other);
    sources.removeListener(&listener);
    mounted = {"/"};
    sources.lookForNewSources();
    EXPECT_EQ(listener.offline.size(), 1);
    EXPECT_EQ(other.offline, QStringList{"/media/usb"});
}
