#include "rawengine/processing/ZNRawLensSupport.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <atomic>
#include <thread>

namespace {

const QString kShipped = QStringLiteral(HD_CAMERA_DATA_DIR "/lensdb");

void writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

class RawLensSupport : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(lenses.loadDatabase(kShipped)); }
    ZNRawLensSupport lenses;
};

} // namespace

TEST_F(RawLensSupport, ShippedDatabaseListsMakersAndModels)
{
    EXPECT_EQ(lenses.makersList(), (QStringList{QStringLiteral("Canon"), QStringLiteral("Sigma")}));
    const QStringList canon = lenses.modelsList(QStringLiteral("CANON"));
    EXPECT_EQ(canon.size(), 4);
    EXPECT_TRUE(canon.contains(QStringLiteral("EF-S 18-55mm f/3.5-5.6 IS STM")));
    EXPECT_TRUE(lenses.modelsList(QStringLiteral("Nikon")).isEmpty());

    const ZNRawLensEntryRef lens =
        lenses.lensDataInterchangeableLens(QStringLiteral("Canon"), QStringLiteral("EF-S 18-55mm f/3.5-5.6 IS STM"), 1.6f);
    ASSERT_TRUE(lens);
    EXPECT_FLOAT_EQ(lens->cropFactor, 1.6f);
    ASSERT_EQ(lens->distortion.size(), 2);
    EXPECT_EQ(lens->distortion[0].value(QStringLiteral("focal")), QStringLiteral("18"));
    EXPECT_EQ(lens->distortion[0].value(QStringLiteral("model")), QStringLiteral("poly3"));
    EXPECT_EQ(lens->distortion[0].value(QStringLiteral("b")), QStringLiteral("-0.041"));
    ASSERT_EQ(lens->vignetting.size(), 1);
    EXPECT_EQ(lens->vignetting[0].value(QStringLiteral("aperture")), QStringLiteral("3.5"));
    EXPECT_EQ(lens->vignetting[0].value(QStringLiteral("k3")), QStringLiteral("-0.05"));
}

TEST_F(RawLensSupport, InterchangeableMatchingRule)
{
    struct Case {
        const char *maker, *model;
        float crop;
        const char *name; // null: no match
        float calibratedAt;
    };
    const Case cases[] = {
        {"Canon", "EF 50mm f/1.8 STM", 1.0f, "EF 50mm f/1.8 STM", 1.0f},
        {"Canon", "EF 50mm f/1.8 STM", 1.6f, "EF 50mm f/1.8 STM", 1.6f},   // nearest crop
        {"Canon", "EF 50mm f/1.8 STM", 1.25f, "EF 50mm f/1.8 STM", 1.0f},  // nearer to 1.0
        {"Canon", "EF 50mm f/1.8 STM", 0.0f, "EF 50mm f/1.8 STM", 1.0f},   // no crop: the first
        {"canon", "  ef 50MM   f/1.8 stm ", 1.0f, "EF 50mm f/1.8 STM", 1.0f}, // case and blanks
        {"Canon", "Canon EF 50mm f/1.8 STM", 1.6f, "EF 50mm f/1.8 STM", 1.6f}, // maker in the model
        {"", "35mm F1.4 DG HSM | A", 1.0f, "35mm F1.4 DG HSM | A", 1.0f},   // no maker: all makers
        {"Sigma Corporation", "35mm F1.4 DG HSM | A", 1.0f, "35mm F1.4 DG HSM | A", 1.0f},
        {"Sigma", "EF 50mm f/1.8 STM", 1.0f, nullptr, 0},                  // another maker's lens
        {"Canon", "EF 50mm", 1.0f, nullptr, 0},                             // no partial names
        {"Canon", "PowerShot S40 built-in lens", 4.9f, nullptr, 0},         // fixed lenses never
        {"Canon", "", 1.0f, nullptr, 0},
    };
    for (const Case &c : cases) {
        const ZNRawLensEntryRef lens = lenses.lensDataInterchangeableLens(QString::fromLatin1(c.maker),
                                                                          QString::fromLatin1(c.model), c.crop);
        if (!c.name) {
            EXPECT_FALSE(lens) << c.maker << " / " << c.model;
            continue;
        }
        ASSERT_TRUE(lens) << c.maker << " / " << c.model;
        EXPECT_EQ(lens->name, QString::fromLatin1(c.name));
        EXPECT_FLOAT_EQ(lens->cropFactor, c.calibratedAt) << c.maker << " / " << c.model << " @" << c.crop;
    }
}

TEST_F(RawLensSupport, FixedLensByCamera)
{
    const ZNRawLensEntryRef s40 = lenses.lensDataFixedLens(QStringLiteral("canon"), QStringLiteral("PowerShot  S40"));
    ASSERT_TRUE(s40);
    EXPECT_EQ(s40->name, QStringLiteral("PowerShot S40 built-in lens"));
    EXPECT_TRUE(s40->isFixedLens());
    EXPECT_TRUE(lenses.lensDataFixedLens(QStringLiteral("SIGMA"), QStringLiteral("SIGMA DP2")));
    EXPECT_FALSE(lenses.lensDataFixedLens(QStringLiteral("Canon"), QStringLiteral("EOS D30")));
    EXPECT_FALSE(lenses.lensDataFixedLens(QStringLiteral("Nikon"), QStringLiteral("PowerShot S40")));
}

TEST(RawLensDatabase, LoadReplacesSkipsBadFilesAndKeepsDataOnFailure)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath(QStringLiteral("b.xml")),
              R"(<lensdb maker="Beta"><lens name="B1"/><lens name="B2" crop="x"/><lens/></lensdb>)");
    writeFile(dir.filePath(QStringLiteral("a.xml")), R"(<lensdb maker="Alpha"><lens name="A1" crop="1.5"/></lensdb>)");
    writeFile(dir.filePath(QStringLiteral("broken.xml")), R"(<lensdb maker="Gamma"><lens name="G1">)");
    writeFile(dir.filePath(QStringLiteral("other.xml")), R"(<cameras maker="Delta"/>)");
    writeFile(dir.filePath(QStringLiteral("nomaker.xml")), R"(<lensdb><lens name="N1"/></lensdb>)");
    writeFile(dir.filePath(QStringLiteral("alpha2.xml")), R"(<lensdb maker="ALPHA"><lens name="A2"/></lensdb>)");
    writeFile(dir.filePath(QStringLiteral("notes.txt")), "<lensdb maker=\"Text\"><lens name=\"T\"/></lensdb>");

    ZNRawLensSupport lenses;
    EXPECT_TRUE(lenses.makersList().isEmpty());
    ASSERT_TRUE(lenses.loadDatabase(dir.path()));
    // Files by name; a maker met again keeps its first spelling and place.
    EXPECT_EQ(lenses.makersList(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    EXPECT_EQ(lenses.modelsList(QStringLiteral("alpha")), (QStringList{QStringLiteral("A1"), QStringLiteral("A2")}));
    EXPECT_EQ(lenses.modelsList(QStringLiteral("Beta")), (QStringList{QStringLiteral("B1"), QStringLiteral("B2")}));
    const ZNRawLensEntryRef b2 = lenses.lensDataInterchangeableLens(QStringLiteral("Beta"), QStringLiteral("B2"), 1.0f);
    ASSERT_TRUE(b2);
    EXPECT_FLOAT_EQ(b2->cropFactor, 1.0f); // an unreadable crop is 1

    // A folder that cannot be read changes nothing; an empty one empties.
    EXPECT_FALSE(lenses.loadDatabase(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(lenses.loadDatabase(QString()));
    EXPECT_EQ(lenses.lensCount(), 4);
    QTemporaryDir empty;
    ASSERT_TRUE(lenses.loadDatabase(empty.path()));
    EXPECT_EQ(lenses.lensCount(), 0);
    // The entry handed out before stays whole.
    EXPECT_EQ(b2->name, QStringLiteral("B2"));
}

// A reload while another thread reads an entry: the entry belongs to the
// snapshot it came from, which lives until its last holder lets go (run
// under AddressSanitizer to see a use after free).
TEST(RawLensDatabase, ReloadWhileAnotherThreadHoldsAnEntry)
{
    ZNRawLensSupport lenses;
    ASSERT_TRUE(lenses.loadDatabase(kShipped));
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop) {
            const ZNRawLensEntryRef lens =
                lenses.lensDataInterchangeableLens(QStringLiteral("Canon"), QStringLiteral("EF 50mm f/1.8 STM"), 1.0f);
            if (!lens)
                continue;
            // Reads the whole entry while reloads replace the database.
            for (int i = 0; i < 20; ++i) {
                if (lens->name != QStringLiteral("EF 50mm f/1.8 STM") || lens->vignetting.size() != 2)
                    ADD_FAILURE() << "entry changed under its holder";
            }
            ++reads;
        }
    });
    QTemporaryDir empty;
    for (int i = 0; i < 200 || reads < 50; ++i) {
        ASSERT_TRUE(lenses.loadDatabase(i % 2 ? empty.path() : kShipped));
        if (i > 100000)
            break;
    }
    stop = true;
    reader.join();
    EXPECT_GT(reads.load(), 0);
}

TEST(RawLensDatabase, MatchCacheKey)
{
    struct Case {
        const char *make, *model;
        float focal;
        const char *key;
    };
    const Case cases[] = {
        {"Canon", "EF 50mm", 50.0f, "Canon_EF 50mm_50.0"},
        {"Canon", "EF-S 18-55mm", 18.04f, "Canon_EF-S 18-55mm_18.0"},
        {"Sigma", "35mm", 0.0f, "Sigma_35mm"},
        {"", "", -3.0f, "__-3.0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(lensMatchCacheKey(QString::fromLatin1(c.make), QString::fromLatin1(c.model), c.focal),
                  QString::fromLatin1(c.key));
}
