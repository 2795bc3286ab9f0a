#include "platform/qtcore/NaturalStringCompare.h"

#include <QtCore/QCollator>
#include <QtCore/QLocale>
#include <QtCore/QString>

#include <algorithm>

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

namespace {

bool caseSensitiveNaturalLess(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype ie = i, je = j;
            while (ie < a.size() && a[ie].isDigit())
                ++ie;
            while (je < b.size() && b[je].isDigit())
                ++je;
            // Without leading zeros, the longer run is the larger number.
            QStringView da = QStringView(a).mid(i, ie - i), db = QStringView(b).mid(j, je - j);
            while (da.size() > 1 && da.front() == u'0')
                da = da.mid(1);
            while (db.size() > 1 && db.front() == u'0')
                db = db.mid(1);
            if (da.size() != db.size())
                return da.size() < db.size();
            if (const int c = da.compare(db))
                return c < 0;
            i = ie;
            j = je;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    return a.size() - i < b.size() - j;
}

} // namespace

void NaturalStringSort(QStringList &names)
{
    std::stable_sort(names.begin(), names.end(), caseSensitiveNaturalLess);
}
