#include "platform/qtcore/NaturalStringCompare.h"

#include <QtCore/QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace {

TEST(NaturalStringCompare, NumbersByValueLettersWithoutCase)
{
    QStringList names{"photo10.jpg", "Photo2.jpg", "photo1.jpg", "photo2.jpg", "Photo1.jpg", "album", "photo100.jpg"};
    std::sort(names.begin(), names.end(),
              [](const QString &a, const QString &b) { return NaturalStringCompare(a, b) < 0; });
    // Texts that differ only in case keep one fixed order.
    EXPECT_EQ(names, QStringList({"album", "Photo1.jpg", "photo1.jpg", "Photo2.jpg", "photo2.jpg", "photo10.jpg",
                                  "photo100.jpg"}));
}

TEST(NaturalStringCompare, IsAnOrder)
{
    const QStringList samples{"", "a", "A", "a1", "a01", "a2", "a10", "b", "10", "9"};
    for (const QString &a : samples) {
        EXPECT_EQ(NaturalStringCompare(a, a), 0) << a.toStdString();
        for (const QString &b : samples) {
            const int ab = NaturalStringCompare(a, b);
            const int ba = NaturalStringCompare(b, a);
            EXPECT_EQ(ab < 0, ba > 0) << a.toStdString() << " " << b.toStdString();
            if (a != b)
                EXPECT_NE(ab, 0) << a.toStdString() << " " << b.toStdString();
        }
    }
}

TEST(NaturalStringCompare, WorksOnOtherThreads)
{
    int fromThread = 0;
    std::thread worker([&] { fromThread = NaturalStringCompare(QStringLiteral("x9"), QStringLiteral("x10")); });
    worker.join();
    EXPECT_LT(fromThread, 0);
}

} // namespace
