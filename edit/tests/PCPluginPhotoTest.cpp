// The edit module's plug-in object shows the photo it is handed in the
// host's view and reports it as its open document.

#include "edit/module/PCPlugin.h"
#include "edit/tests/PCLoadingFixtures.h"
#include "edit/tests/PCEditServicesFixture.h"
#include "platform/qtcore/ZNPhotoLocation.h"
#include "platform/qtcore/ZNPhotoLocationFactory.h"
#include "platform/qtcore/ZNQtPath.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLRunInfo.h"
#include "platform/tyl/TYLRunInfoPhoto.h"
#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewController.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QString kSample = QStringLiteral(HD_SAMPLES_DIR "/olympus_pen_e-p3_iso1600.jpg");

class ViewHost : public TYLHost
{
public:
    ZNCoreViewController *activeViewController() override { return controller; }
    ZNCoreViewController *controller = nullptr;
};

ZNPhotoLocation *locationOf(const QString &path)
{
    ZNPhotoLocation *location = nullptr;
    EXPECT_EQ(ZNPhotoLocationFactory::initialize(ZNQtPath(path), location), 0) << path.toStdString();
    return location;
}

TEST(EditModulePhoto, ShowsTheHandedPhotoAndKeepsItWhenAnotherCannotBeRead)
{
    PCEditServices services;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString second = dir.filePath(QStringLiteral("second.jpg"));
    const QString broken = dir.filePath(QStringLiteral("broken.jpg"));
    ASSERT_TRUE(QFile::copy(kSample, second));
    {
        QFile in(kSample);
        QFile out(broken);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        out.write(in.read(in.size() / 4));
    }

    ZNCoreView view;
    auto *controller = new ZNCoreViewController;
    controller->setView(&view);
    ViewHost host;
    host.controller = controller;
    PCPlugin module(nullptr);
    module.startup(&host, nullptr);

    TYLRunInfo run;
    TYLRunInfoPhoto photo;
    ZNPhotoLocation *first = locationOf(kSample);
    photo.setLocation(first);
    run.addPhoto(photo);
    EXPECT_EQ(module.activate(run), 0);
    EXPECT_EQ(module.shownPhoto(), kSample);
    EXPECT_FALSE(view.imageSize().isEmpty());
    ASSERT_TRUE(module.currentDocumentInfo().has_value());
    EXPECT_EQ(module.currentDocumentInfo()->name, QStringLiteral("olympus_pen_e-p3_iso1600.jpg"));

    struct Case {
        const char *what;
        QString path;
        int code;
        QString shown;
    } cases[] = {
        {"a damaged photo leaves the one on show", broken, 1068, kSample},
        {"another photo replaces it", second, 0, second},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ZNPhotoLocation *location = locationOf(c.path);
        EXPECT_EQ(module.openDoc2(location, run), c.code);
        EXPECT_EQ(module.shownPhoto(), c.shown);
        location->release();
    }

    EXPECT_EQ(module.closeDoc2(run, 2), 0);
    EXPECT_FALSE(module.currentDocumentInfo().has_value());
    EXPECT_EQ(module.closeDoc2(run, 2), 1059) << "nothing left to close";

    // Without a view to draw into nothing is shown.
    host.controller = nullptr;
    EXPECT_EQ(module.openDoc2(first, run), 1003);
    EXPECT_FALSE(module.currentDocumentInfo().has_value());
    first->release();
    controller->Release();
}

} // namespace
