#include "platform/qtcore/services/ZNCoreMLClassNames.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return path;
}

struct NamesCase {
    const char *label;
    QByteArray json;
    int count;
    const char *id;
    const char *name;
};

} // namespace

TEST(ServicesClassNames, MissingFileIs1059AndKeepsWhatWasLoaded)
{
    QTemporaryDir dir;
    ZNCoreMLClassNames names;
    ASSERT_EQ(names.initialize(writeFile(dir, QStringLiteral("corvel_classes_en.json"), R"({"n1": "Cat"})")), 0);

    EXPECT_EQ(names.initialize(dir.filePath(QStringLiteral("corvel_classes_de.json"))), 1059);
    EXPECT_EQ(names.initialize(QString()), 1059);
    EXPECT_EQ(names.initialize(dir.path()), 1059) << "a folder is no class-name file";
    EXPECT_EQ(names.lookup(QStringLiteral("n1")), QStringLiteral("Cat"));
}

TEST(ServicesClassNames, ReadsBothFileForms)
{
    const NamesCase cases[] = {
        {"object of names", R"({"n01": "Cat", "n02": "Dog"})", 2, "n02", "Dog"},
        {"object of records", R"({"n01": {"name": "Katze"}, "n02": {"name": ""}})", 1, "n01", "Katze"},
        {"array with numeric ids", R"([{"id": 17, "name": "Beach"}, {"id": "18", "name": "Sunset"}])", 2, "17", "Beach"},
        {"array skips incomplete entries", R"([{"id": 1}, {"name": "x"}, {"id": 2, "name": "Snow"}])", 1, "2", "Snow"},
        {"empty object", "{}", 0, "n01", ""},
    };
    QTemporaryDir dir;
    for (const NamesCase &c : cases) {
        SCOPED_TRACE(c.label);
        ZNCoreMLClassNames names;
        const QString path = writeFile(dir, QStringLiteral("names.json"), c.json);
        ASSERT_EQ(names.initialize(ZNQtPath(path)), 0);
        EXPECT_EQ(names.count(), c.count);
        EXPECT_EQ(names.lookup(QString::fromLatin1(c.id)), QString::fromUtf8(c.name));
        EXPECT_TRUE(names.lookup(QStringLiteral("unknown")).isEmpty());
        EXPECT_EQ(names.path(), path);
    }
}

TEST(ServicesClassNames, MalformedFileIs1002AndKeepsWhatWasLoaded)
{
    QTemporaryDir dir;
    ZNCoreMLClassNames names;
    ASSERT_EQ(names.initialize(writeFile(dir, QStringLiteral("good.json"), R"({"n1": "Cat"})")), 0);

    for (const QByteArray &bad : {QByteArray("{\"n1\": "), QByteArray("[1, 2, 3]"), QByteArray("\"text\""), QByteArray()}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_EQ(names.initialize(writeFile(dir, QStringLiteral("bad.json"), bad)), 1002);
        EXPECT_EQ(names.lookup(QStringLiteral("n1")), QStringLiteral("Cat"));
        EXPECT_TRUE(names.path().endsWith(QStringLiteral("good.json")));
    }
}
