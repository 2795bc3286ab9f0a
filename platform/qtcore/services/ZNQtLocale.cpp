#include "platform/qtcore/services/ZNQtLocale.h"

#include <QtCore/QLocale>

bool ZNQtLocale::isGermanLanguage()
{
    return QLocale().language() == QLocale::German;
}

bool ZNQtLocale::isEnglish()
{
    return QLocale().language() == QLocale::English;
}
