#include "app/shell/ELStartupSteps.h"

#include <QtCore/QStringList>

ELApplicationTheme ELParseApplicationTheme(const QString &stored)
{
    ELApplicationTheme result{QStringLiteral("dark"), QStringLiteral("blue")};
    if (stored.isEmpty())
        return result;
    const QStringList parts = stored.split(QLatin1Char('-'), Qt::KeepEmptyParts);
    if (parts.size() == 2) {
        result.theme = parts.at(0);
        result.accent = parts.at(1);
    }
    return result;
}

uint64_t ELImageCacheMemoryLimit(uint64_t physicalBytes, double memoryPercent, int writeQueuePercent)
{
    const double physical = double(physicalBytes);
    const double base = memoryPercent > 0 ? physical * memoryPercent / 100.0 : physical;
    const double limit = base * double(writeQueuePercent - 10) / 100.0 / 1024.0;
    // Converting a negative (or not-a-number) double to an unsigned integer
    // is undefined, so everything below 1 is 0 before the conversion.
    if (!(limit >= 1.0))
        return 0;
    if (limit >= 18446744073709551615.0)
        return UINT64_MAX;
    return uint64_t(limit);
}

QString ELClassNamesLanguage(const QString &bcp47Name)
{
    const qsizetype dash = bcp47Name.indexOf(QLatin1Char('-'));
    return dash > 0 ? bcp47Name.left(dash) : bcp47Name;
}

QString ELClassNamesFileName(const QString &language)
{
    return QStringLiteral("corvel_classes_%1.json").arg(language);
}
