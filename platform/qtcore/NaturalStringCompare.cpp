#include "platform/qtcore/NaturalStringCompare.h"

#include <QtCore/QCollator>
#include <QtCore/QLocale>
#include <QtCore/QString>

int NaturalStringCompare(const QString &a, const QString &b)
{
    // A collator prepares itself lazily on first use, which is not safe to
    // share between threads; the catalog service compares on its own
    // threads, so each thread keeps one of its own.
    thread_local QCollator collator = [] {
        // The "C" locale compares code points only, without numeric mode;
        // a process started without a language set still sorts naturally.
        QLocale locale;
        if (locale.language() == QLocale::C)
            locale = QLocale(QLocale::English, QLocale::UnitedStates);
        QCollator made{locale};
        made.setNumericMode(true);
        made.setCaseSensitivity(Qt::CaseInsensitive);
        return made;
    }();
    const int order = collator.compare(a, b);
    if (order != 0)
        return order;
    // Texts the collation calls equal ("a" and "A", "01" and "1") still get
    // one fixed order, so that sorting is stable from run to run.
    return QString::compare(a, b, Qt::CaseSensitive);
}
