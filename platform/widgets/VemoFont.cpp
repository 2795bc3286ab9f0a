#include "platform/widgets/VemoFont.h"

#include <QtCore/QDir>
#include <QtCore/QMutex>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QWidget>

// Font files are looked for under the resource folder ":/ZNWidgets/Fonts";
// none ship today, so the system's default family is used.

namespace {
constexpr int kBaseMainPointSize = 10;
constexpr int kSmallestPointSize = 6;

QMutex gMutex;
int gModifier = 0;
QList<int> gLoadedFontIds;
QString gLoadedFamily;

QString mainFamily()
{
    QMutexLocker lock(&gMutex);
    if (!gLoadedFamily.isEmpty())
        return gLoadedFamily;
    return QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
}

QFont sized(int points)
{
    QFont font(mainFamily());
    font.setPointSize(qMax(kSmallestPointSize, points));
    return font;
}
} // namespace

void VemoFont::setUserSelectedFontPointSizeModifier(int points)
{
    QMutexLocker lock(&gMutex);
    gModifier = points;
}

int VemoFont::userSelectedFontPointSizeModifier()
{
    QMutexLocker lock(&gMutex);
    return gModifier;
}

int VemoFont::loadApplicationFonts()
{
    unloadApplicationFonts();
    const QDir folder(QStringLiteral(":/ZNWidgets/Fonts"));
    const QStringList files = folder.entryList({QStringLiteral("*.ttf"), QStringLiteral("*.otf")},
                                               QDir::Files, QDir::Name);
    QList<int> ids;
    QString family;
    for (const QString &file : files) {
        const int id = QFontDatabase::addApplicationFont(folder.filePath(file));
        if (id < 0)
            continue;
        ids.append(id);
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (family.isEmpty() && !families.isEmpty())
            family = families.first();
    }
    QMutexLocker lock(&gMutex);
    gLoadedFontIds = ids;
    gLoadedFamily = family;
    return 0;
}

void VemoFont::unloadApplicationFonts()
{
    QList<int> ids;
    {
        QMutexLocker lock(&gMutex);
        ids.swap(gLoadedFontIds);
        gLoadedFamily.clear();
    }
    for (int id : ids)
        QFontDatabase::removeApplicationFont(id);
}

int VemoFont::mainFontSize()
{
    return qMax(kSmallestPointSize, kBaseMainPointSize + userSelectedFontPointSizeModifier());
}

QFont VemoFont::mainFont()
{
    return sized(mainFontSize());
}

QFont VemoFont::extraSmallFont()
{
    return sized(mainFontSize() - 2);
}

QFont VemoFont::smallFont()
{
    return sized(mainFontSize() - 1);
}

QFont VemoFont::largeFont()
{
    return sized(mainFontSize() + 2);
}

QFont VemoFont::largeFontPlus()
{
    return sized(mainFontSize() + 3);
}

QFont VemoFont::extraLargeFont()
{
    return sized(mainFontSize() + 6);
}

QFont VemoFont::fontPlus(int delta)
{
    return sized(mainFontSize() + delta);
}

void VemoFont::setFont(QWidget *widget, const QFont &font)
{
    if (widget)
        widget->setFont(font);
}
