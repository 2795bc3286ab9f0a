#include "platform/widgets/ZNDropTargetEventFilter.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDragEnterEvent>
#include <QtGui/QDropEvent>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Filter = ZNDropTargetEventFilter;

struct DropCase
{
    const char *name;
    int kinds;
    QStringList urls;       // put on the drag as URLs
    QByteArray keys;        // the catalog-key payload, when not null
    QByteArray otherFormat; // some other application's mime type, when not empty
    bool accepted;
    QStringList wantUrls;
    QList<QByteArray> wantKeys;
};

const DropCase kCases[] = {
    {"one local file", Filter::kDropBoth, {"file:///photos/a.jpg"}, {}, {}, true, {"file:///photos/a.jpg"}, {}},
    {"remote urls are left out of a mixed drop",
     Filter::kDropBoth,
     {"https://example.org/b.jpg", "file:///photos/a.jpg", "ftp://host/c.tif", "file:///photos/d.png"},
     {},
     {},
     true,
     {"file:///photos/a.jpg", "file:///photos/d.png"},
     {}},
    {"only remote urls", Filter::kDropBoth, {"https://example.org/b.jpg"}, {}, {}, false, {}, {}},
    {"a file url without a path", Filter::kDropBoth, {"file:"}, {}, {}, false, {}, {}},
    {"empty drag", Filter::kDropBoth, {}, {}, {}, false, {}, {}},
    {"unknown mime data", Filter::kDropBoth, {}, {}, "application/x-other-app", false, {}, {}},
    {"catalog keys, one a line, blank lines skipped",
     Filter::kDropBoth,
     {},
     "key-1\n\n  key-2  \n",
     {},
     true,
     {},
     {"key-1", "key-2"}},
    {"only blank key lines", Filter::kDropBoth, {}, "\n \n", {}, false, {}, {}},
    {"keys win over files in one drop",
     Filter::kDropBoth,
     {"file:///photos/a.jpg"},
     "key-1",
     {},
     true,
     {},
     {"key-1"}},
    {"keys on a files-only target", Filter::kDropFiles, {}, "key-1", {}, false, {}, {}},
    {"files on a keys-only target", Filter::kDropCatalogKeys, {"file:///photos/a.jpg"}, {}, {}, false, {}, {}},
    {"a files-only target takes the files of a mixed drop",
     Filter::kDropFiles,
     {"file:///photos/a.jpg"},
     "key-1",
     {},
     true,
     {"file:///photos/a.jpg"},
     {}},
};

std::unique_ptr<QMimeData> mimeFor(const DropCase &c)
{
    auto data = std::make_unique<QMimeData>();
    if (!c.urls.isEmpty()) {
        QList<QUrl> urls;
        for (const QString &url : c.urls)
            urls.append(QUrl(url));
        data->setUrls(urls);
    }
    if (!c.keys.isNull())
        data->setData(QLatin1String(Filter::kCatalogKeysMimeType), c.keys);
    if (!c.otherFormat.isEmpty())
        data->setData(QString::fromLatin1(c.otherFormat), "payload");
    return data;
}

struct Dropped
{
    QList<QList<QUrl>> urls;
    QList<QList<ZNExploreKey>> keys;

    void listen(Filter *filter)
    {
        QObject::connect(filter, &Filter::urlsDropped, [this](const QList<QUrl> &u) { urls.append(u); });
        QObject::connect(filter, &Filter::keysDropped, [this](const QList<ZNExploreKey> &k) { keys.append(k); });
    }
};

bool sendDragEnter(QWidget &target, const QMimeData *data)
{
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &enter);
    return enter.isAccepted();
}

bool sendDrop(QWidget &target, const QMimeData *data)
{
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&target, &drop);
    return drop.isAccepted();
}

TEST(ZNDropTargetEventFilter, TakesLocalFilesAndCatalogKeysAndRefusesTheRest)
{
    for (const DropCase &c : kCases) {
        SCOPED_TRACE(c.name);
        QWidget target;
        auto *filter = new Filter(&target, c.kinds);
        Dropped dropped;
        dropped.listen(filter);
        const std::unique_ptr<QMimeData> data = mimeFor(c);

        EXPECT_EQ(sendDragEnter(target, data.get()), c.accepted);
        EXPECT_EQ(sendDrop(target, data.get()), c.accepted);

        if (c.wantUrls.isEmpty()) {
            EXPECT_TRUE(dropped.urls.isEmpty());
        } else {
            ASSERT_EQ(dropped.urls.size(), 1);
            QStringList got;
            for (const QUrl &url : dropped.urls.first())
                got.append(url.toString());
            EXPECT_EQ(got, c.wantUrls);
        }
        if (c.wantKeys.isEmpty()) {
            EXPECT_TRUE(dropped.keys.isEmpty());
        } else {
            ASSERT_EQ(dropped.keys.size(), 1);
            QList<QByteArray> got;
            for (const ZNExploreKey &key : dropped.keys.first())
                got.append(key.value());
            EXPECT_EQ(got, c.wantKeys);
        }
    }
}

// The target may already take drops of its own; the filter must give it
// back exactly that, and stop answering for it, once it is gone.
TEST(ZNDropTargetEventFilter, RemovingTheFilterRestoresTheTargetsOwnDropSetting)
{
    for (const bool hadDrops : {false, true}) {
        SCOPED_TRACE(hadDrops ? "target took drops" : "target took none");
        QWidget target;
        target.setAcceptDrops(hadDrops);
        auto *filter = new Filter(&target, Filter::kDropBoth);
        EXPECT_TRUE(target.acceptDrops());
        Dropped dropped;
        dropped.listen(filter);

        delete filter;
        EXPECT_EQ(target.acceptDrops(), hadDrops);
        QMimeData data;
        data.setUrls({QUrl("file:///photos/a.jpg")});
        sendDrop(target, &data);
        EXPECT_TRUE(dropped.urls.isEmpty());
    }
}

} // namespace
