#include "platform/qtcore/services/types/ZNMetaTypes.h"
#include "platform/qtcore/services/ZNCoreStackConfigJob.h"
#include "platform/qtcore/services/ZNCorePixelJob.h"
#include "platform/qtcore/services/types/EZNSelectionState.h"
#include "platform/qtcore/services/types/ZNBackgroundTaskProgressError.h"
#include "platform/qtcore/services/types/ZNBrushMode.h"
#include "platform/qtcore/services/types/ZNCoreMLDeviceID.h"
#include "platform/qtcore/services/types/ZNExploreKey.h"
#include "platform/qtcore/services/types/ZNExploreSearchParams.h"
#include "platform/qtcore/services/types/ZNExploreServiceChange.h"
#include "platform/core/ZNGeometry.h"
#include "platform/qtcore/services/types/ZNPreviewScene.h"
#include "platform/qtcore/services/types/ZNPreviewZoomStop.h"
#include "platform/qtcore/services/types/ZNQtServerMsg.h"

#include <QtCore/QBuffer>
#include <QtCore/QByteArray>
#include <QtCore/QDataStream>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QObject>
#include <QtCore/QSet>
#include <QtCore/QSettings>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QVariant>

#include <gtest/gtest.h>

namespace {

ZNExploreKey makeKey(const QByteArray &value, ZNExploreKey::KeyOrigin origin, int kind = 0, bool container = false,
                     bool transient = false)
{
    ZNExploreKey key;
    key.set(value, container, transient, origin);
    key.kind = kind;
    return key;
}

// All fields of a key, not just the ones its equality looks at.
void expectSameKey(const ZNExploreKey &expected, const ZNExploreKey &actual)
{
    EXPECT_EQ(expected.value(), actual.value());
    EXPECT_EQ(expected.keyOrigin(), actual.keyOrigin());
    EXPECT_EQ(expected.kind, actual.kind);
    EXPECT_EQ(expected.isContainer(), actual.isContainer());
    EXPECT_EQ(expected.isTransient(), actual.isTransient());
}

const QList<ZNExploreKey> &sampleKeys()
{
    static const QList<ZNExploreKey> keys = {
        makeKey("F:6b2f9c0e", ZNExploreKey::kKeyOriginLocal),
        makeKey("P:12:34:56", ZNExploreKey::kKeyOriginCloud, 2),           // colons inside the text
        makeKey("Extras", ZNExploreKey::kKeyOriginLocal, 0, true, false),  // flags kept
        makeKey("V:9", ZNExploreKey::kKeyOriginDerived, 7, false, true),
        makeKey(QString::fromUtf8("Fotos/Årstid ☀").toUtf8(), ZNExploreKey::kKeyOriginLocal),
        makeKey("zk:1:2:3:looks-like-a-header", ZNExploreKey::kKeyOriginLocal),
    };
    return keys;
}

// Carries a change record through a queued connection under the name
// that listener signatures use.
class ChangeEmitter : public QObject {
    Q_OBJECT
Q_SIGNALS:
    void changed(const _ZNExploreServiceChange &change);
};

class ChangeReceiver : public QObject {
    Q_OBJECT
public Q_SLOTS:
    void onChanged(const _ZNExploreServiceChange &change) { received.append(change); }

public:
    QList<ZNExploreServiceChange> received;
};

template <typename T>
void expectVariantRoundTrip(const T &value, const char *name)
{
    SCOPED_TRACE(name);
    const QMetaType type = QMetaType::fromName(name);
    ASSERT_TRUE(type.isValid()) << name << " is not registered";
    EXPECT_EQ(type, QMetaType::fromType<T>());
    const QVariant variant = QVariant::fromValue(value);
    EXPECT_EQ(variant.metaType(), type);
    EXPECT_TRUE(variant.value<T>() == value);
    const QVariant copy = variant;   // the type's copy through the meta type
    EXPECT_TRUE(copy.value<T>() == value);
}

} // namespace

TEST(ServicesMetaTypes, EveryValueTypeIsRegisteredAndSurvivesAVariant)
{
    ZNRegisterMetaTypes();

    ZNExploreSearchParams search;
    search.setTypes({1, 2, 6}, 1);
    search.setCriterion(7, ZNExploreSearchParams::_Value(4, 9), 17);

    ZNExploreServiceChange change;
    change.kind = ZNExploreServiceChange::kChanged;
    change.itemType = 2;
    change.key = makeKey("P:1", ZNExploreKey::kKeyOriginLocal);
    change.previousKey = makeKey("P:0", ZNExploreKey::kKeyOriginLocal);
    change.guid = QStringLiteral("guid-1");
    change.changeFlags = kZNExploreChangeHintMetadata | kZNExploreChangeHintName;
    change.context = QStringLiteral("user_rotate");
    change.path = ZNQtPath(QStringLiteral("/photos/a.jpg"));

    ZNPreviewScene scene;
    scene.magnification = 0.5f;
    scene.zoomStop = kZNPreviewZoom50;
    scene.center = ZNPointFMake(10.5f, 20.25f);
    scene.viewSize = ZNSizeMake(800, 600);

    ZNQtServerMsg serverMsg;
    serverMsg.request = reinterpret_cast<ZNHttpMessageRef>(0x10);
    serverMsg.reply = reinterpret_cast<ZNHttpMessageRef>(0x20);

    expectVariantRoundTrip(kZNSelectionStatePrimary, "EZNSelectionState");
    expectVariantRoundTrip(ZNBackgroundTaskProgressError(QStringLiteral("disk full"), 1002, 3), "ZNBackgroundTaskProgressError");
    expectVariantRoundTrip(kZNBrushModePaintOut, "ZNBrushMode");
    expectVariantRoundTrip(sampleKeys()[1], "ZNExploreKey");
    expectVariantRoundTrip(search, "ZNExploreSearchParams");
    expectVariantRoundTrip(change, "ZNExploreServiceChange");
    expectVariantRoundTrip(change, "_ZNExploreServiceChange");
    expectVariantRoundTrip(kZNExploreChangeHintName, "ZNExploreServiceChangeHint");
    expectVariantRoundTrip(scene, "ZNPreviewScene");
    expectVariantRoundTrip(kZNPreviewZoomFit, "ZNPreviewZoomStop");
    expectVariantRoundTrip(serverMsg, "ZNQtServerMsg");
    expectVariantRoundTrip(ZNCoreMLDeviceID(4318, 8711, 1), "ZNCoreMLDeviceID");
    expectVariantRoundTrip(ZNPointMake(-3, 4), "ZNPoint");
    expectVariantRoundTrip(ZNPointFMake(0.5f, -1.5f), "ZNPointF");
    expectVariantRoundTrip(ZNSizeMake(640, 480), "ZNSize");
    expectVariantRoundTrip(ZNSizeFMake(6.5f, 4.5f), "ZNSizeF");
    expectVariantRoundTrip(ZNRectMake(1, 2, 3, 4), "ZNRect");
    expectVariantRoundTrip(ZNRectFMake(-500000, -500000, 1000000, 1000000), "ZNRectF");

    ZNCorePixelJob *job = ZNCorePixelJob::create();
    expectVariantRoundTrip(job, "ZNCorePixelJob*");
    job->Release();
    ZNCoreStackConfigJob stackJob;
    expectVariantRoundTrip(&stackJob, "ZNCoreStackConfigJob*");
}

TEST(ServicesMetaTypes, ChangeRecordCrossesThreadsThroughAQueuedConnection)
{
    ZNRegisterMetaTypes();
    ChangeEmitter emitter;
    ChangeReceiver receiver;
    // By name, as listeners connect: the argument type is found by its spelled name.
    ASSERT_TRUE(QObject::connect(&emitter, SIGNAL(changed(_ZNExploreServiceChange)), &receiver,
                                 SLOT(onChanged(_ZNExploreServiceChange)), Qt::QueuedConnection));

    ZNExploreServiceChange change;
    change.kind = ZNExploreServiceChange::kRemoved;
    change.key = makeKey("P:42", ZNExploreKey::kKeyOriginCloud, 2);
    QThread *thread = QThread::create([&] { Q_EMIT emitter.changed(change); });
    thread->start();
    thread->wait();
    delete thread;
    EXPECT_TRUE(receiver.received.isEmpty());   // queued, not direct

    QCoreApplication::processEvents();
    ASSERT_EQ(receiver.received.size(), 1);
    EXPECT_TRUE(receiver.received.first() == change);
    EXPECT_EQ(receiver.received.first().key.kind, 2);
}

TEST(ServicesExploreKey, StoredFormsReadBackWhatTheyWrote)
{
    for (const ZNExploreKey &key : sampleKeys()) {
        SCOPED_TRACE(key.show().toStdString());

        const QVariant variant = key.toVariant();
        EXPECT_EQ(variant.metaType(), QMetaType::fromType<QString>()) << "the variant form must be text";
        expectSameKey(key, ZNExploreKey::fromVariant(variant));
        // Property lists and settings keep only the text.
        expectSameKey(key, ZNExploreKey::fromVariant(QVariant(variant.toString())));
        expectSameKey(key, ZNExploreKey::fromVariant(QVariant::fromValue(key)));

        const QJsonObject json =
            QJsonDocument::fromJson(QJsonDocument(key.toJsonObject()).toJson()).object();
        expectSameKey(key, ZNExploreKey::fromJson(json));
    }
}

TEST(ServicesExploreKey, SettingsStoreKeepsTheVariantForm)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("keys.ini"));
    {
        QSettings settings(file, QSettings::IniFormat);
        for (int i = 0; i < sampleKeys().size(); ++i)
            settings.setValue(QStringLiteral("key%1").arg(i), sampleKeys()[i].toVariant());
        settings.setValue(QStringLiteral("empty"), ZNExploreKey().toVariant());
    }
    QSettings settings(file, QSettings::IniFormat);
    for (int i = 0; i < sampleKeys().size(); ++i)
        expectSameKey(sampleKeys()[i], ZNExploreKey::fromVariant(settings.value(QStringLiteral("key%1").arg(i))));
    EXPECT_FALSE(ZNExploreKey::fromVariant(settings.value(QStringLiteral("empty"))).isValid());
    EXPECT_FALSE(ZNExploreKey::fromVariant(settings.value(QStringLiteral("missing"))).isValid());
}

TEST(ServicesExploreKey, VariantsThatAreNoKeyGiveTheInvalidKey)
{
    const QList<QVariant> notKeys = {
        QVariant(), QVariant(QString()), QVariant(QStringLiteral("zk:1:2")), QVariant(QStringLiteral("zk:a:0:0:P:1")),
        QVariant::fromValue(QStringList{QStringLiteral("a"), QStringLiteral("b")}),
    };
    for (const QVariant &variant : notKeys)
        EXPECT_FALSE(ZNExploreKey::fromVariant(variant).isValid()) << variant.toString().toStdString();

    // A bare key text, as older stores hold it, is a local key.
    const ZNExploreKey bare = ZNExploreKey::fromVariant(QVariant(QStringLiteral("F:abc")));
    EXPECT_EQ(bare.value(), QByteArray("F:abc"));
    EXPECT_EQ(bare.keyOrigin(), ZNExploreKey::kKeyOriginLocal);
}

TEST(ServicesExploreKey, EqualityAndHashFollowTextAndOrigin)
{
    const ZNExploreKey local = makeKey("P:1", ZNExploreKey::kKeyOriginLocal);
    const ZNExploreKey cloud = makeKey("P:1", ZNExploreKey::kKeyOriginCloud);
    const ZNExploreKey localOtherKind = makeKey("P:1", ZNExploreKey::kKeyOriginLocal, 2, true, true);

    EXPECT_TRUE(local.compare(localOtherKind));
    EXPECT_EQ(qHash(local), qHash(localOtherKind));
    EXPECT_FALSE(local.compare(cloud));
    EXPECT_FALSE(local == makeKey("P:2", ZNExploreKey::kKeyOriginLocal));
    EXPECT_FALSE(ZNExploreKey().isValid());
    EXPECT_TRUE(ZNExploreKey() == ZNExploreKey());

    const QSet<ZNExploreKey> set = {local, localOtherKind, cloud};
    EXPECT_EQ(set.size(), 2);

    EXPECT_TRUE(local < makeKey("P:2", ZNExploreKey::kKeyOriginLocal));
    EXPECT_TRUE(local < cloud);
    EXPECT_FALSE(cloud < local);
}

TEST(ServicesExploreKey, DataStreamListReadsBackAndStopsAtTheEnd)
{
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        for (const ZNExploreKey &key : sampleKeys())
            out << key;
        out << ZNExploreKey();
    }

    QDataStream in(bytes);
    QList<ZNExploreKey> read;
    while (!in.atEnd()) {
        ZNExploreKey key;
        in >> key;
        ASSERT_EQ(in.status(), QDataStream::Ok);
        read.append(key);
    }
    ASSERT_EQ(read.size(), sampleKeys().size() + 1);
    for (int i = 0; i < sampleKeys().size(); ++i)
        expectSameKey(sampleKeys()[i], read[i]);
    EXPECT_FALSE(read.last().isValid());

    // Cut inside the second key: the first reads, the rest fails and the
    // reader still reaches the end.
    QByteArray cut = bytes.left(bytes.indexOf("P:12") + 2);
    QDataStream truncated(cut);
    ZNExploreKey first, second;
    truncated >> first >> second;
    expectSameKey(sampleKeys()[0], first);
    EXPECT_NE(truncated.status(), QDataStream::Ok);
    EXPECT_FALSE(second.isValid());
    EXPECT_TRUE(truncated.atEnd());
}

TEST(ServicesExploreSearchParams, CriteriaAreKeptPerFieldWithTheirOperator)
{
    ZNExploreSearchParams params;
    EXPECT_TRUE(params.isEmpty());
    QSet<int> types;
    int op = 0;
    EXPECT_FALSE(params.getTypes(types, op));

    params.setTypes({1}, 1);
    params.setCriterion(3, ZNExploreSearchParams::_Value(QStringLiteral("Small")), 3);
    params.setCriterion(3, ZNExploreSearchParams::_Value(QStringLiteral("LUTs")), 3);   // replaces
    EXPECT_FALSE(params.isEmpty());
    ASSERT_TRUE(params.getTypes(types, op));
    EXPECT_EQ(types, QSet<int>{1});
    EXPECT_EQ(op, 1);

    ZNExploreSearchParams::_Value value;
    ASSERT_TRUE(params.getCriterion(3, value, op));
    EXPECT_EQ(value.value.toString(), QStringLiteral("LUTs"));
    EXPECT_EQ(op, 3);
    EXPECT_FALSE(params.getCriterion(4, value, op));

    ZNExploreSearchParams other = params;
    EXPECT_TRUE(other == params);
    other.removeCriterion(3);
    EXPECT_FALSE(other == params);
}

#include "ServicesValueTypesTest.moc"
