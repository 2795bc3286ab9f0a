// State that the framework's shortcut manager, dialogs, pane containers and
// tabbed widgets keep in the settings file.

#include "app/settings/ELSettings.h"

#include <QtWidgets/QSplitter>
#include <QtWidgets/QWidget>

namespace {

const char *const kShortcutStyleID = "ShortcutStyleID";
const char *const kShortcutExpandAll = "ShortcutExpandAll";

QString dialogGeometryKey(const QWidget *dialog)
{
    return QStringLiteral("%1Geometry").arg(QLatin1String(dialog->metaObject()->className()));
}

QString splitterStateKey(const QWidget *dialog, const QSplitter *splitter)
{
    return QStringLiteral("%1SplitterState-%2")
        .arg(QLatin1String(dialog->metaObject()->className()), splitter->objectName());
}

QString tabbedWidgetKey(const QString &widgetKey, const char *suffix)
{
    return widgetKey + QLatin1String(suffix);
}

} // namespace

// ---------------------------------------------------------------------------
// IZNShortcutSettings

QString ELSettings::shortcutStyleID() const
{
    return value(kShortcutStyleID, QString()).toString();
}

void ELSettings::setShortcutStyleID(const QString &styleID)
{
    setValue(kShortcutStyleID, styleID);
}

bool ELSettings::shortcutExpandAll() const
{
    return boolValue(kShortcutExpandAll, false);
}

void ELSettings::setShortcutExpandAll(bool expandAll)
{
    setValue(kShortcutExpandAll, expandAll);
}

// ---------------------------------------------------------------------------
// IZNDialogSettings

void ELSettings::restoreDialogState(QWidget *dialog)
{
    if (!dialog)
        return;
    const QByteArray geometry = value(dialogGeometryKey(dialog)).toByteArray();
    if (!geometry.isEmpty())
        dialog->restoreGeometry(geometry);
    const QList<QSplitter *> splitters = dialog->findChildren<QSplitter *>();
    for (QSplitter *splitter : splitters) {
        const QByteArray state = value(splitterStateKey(dialog, splitter)).toByteArray();
        if (!state.isEmpty())
            splitter->restoreState(state);
    }
}

void ELSettings::saveDialogState(QWidget *dialog)
{
    if (!dialog)
        return;
    setValue(dialogGeometryKey(dialog), dialog->saveGeometry());
    const QList<QSplitter *> splitters = dialog->findChildren<QSplitter *>();
    for (QSplitter *splitter : splitters)
        setValue(splitterStateKey(dialog, splitter), splitter->saveState());
}

// ---------------------------------------------------------------------------
// IVemoPanePreferences

QString ELSettings::paneExpandedKey(const QString &group, const QString &paneName)
{
    // These two panes look the same in every module, so they share a state.
    if (paneName == QLatin1String("blendingAndMaskingOptionsPane") || paneName == QLatin1String("stylesPane"))
        return QStringLiteral("ZNCoreStackPane/") + paneName + QStringLiteral("/Expanded");
    return group + QLatin1Char('/') + paneName + QStringLiteral("/Expanded");
}

bool ELSettings::isPaneUserHidden(const QString &paneName) const
{
    return value(paneName + QStringLiteral("/UserHidden"), false).toBool();
}

void ELSettings::setPaneUserHidden(const QString &paneName, bool hidden)
{
    setValue(paneName + QStringLiteral("/UserHidden"), hidden);
    flush();
}

void ELSettings::setPaneExpanded(const QString &group, const QString &paneName, bool expanded)
{
    setValue(paneExpandedKey(group, paneName), expanded);
    flush();
}

bool ELSettings::paneExpanded(const QString &group, const QString &paneName, bool &expanded) const
{
    const QVariant stored = value(paneExpandedKey(group, paneName));
    if (!stored.isValid())
        return false;
    expanded = stored.toBool();
    return true;
}

// ---------------------------------------------------------------------------
// IVemoTabbedWidgetPreferences

namespace {
// An absent or empty list counts as nothing stored.
bool readList(const QVariant &stored, QStringList &list)
{
    const QStringList read = stored.toStringList();
    if (read.isEmpty())
        return false;
    list = read;
    return true;
}
} // namespace

void ELSettings::setSortOrder(const QString &widgetKey, const QStringList &order)
{
    setValue(tabbedWidgetKey(widgetKey, "/SortOrder"), order);
}

bool ELSettings::sortOrder(const QString &widgetKey, QStringList &order) const
{
    return readList(value(tabbedWidgetKey(widgetKey, "/SortOrder")), order);
}

void ELSettings::setSelectionOrder(const QString &widgetKey, const QStringList &order)
{
    setValue(tabbedWidgetKey(widgetKey, "/SelectionOrder"), order);
}

bool ELSettings::selectionOrder(const QString &widgetKey, QStringList &order) const
{
    return readList(value(tabbedWidgetKey(widgetKey, "/SelectionOrder")), order);
}

void ELSettings::setUserHidden(const QString &widgetKey, const QStringList &tabs)
{
    setValue(tabbedWidgetKey(widgetKey, "/UserHidden"), tabs);
}

bool ELSettings::userHidden(const QString &widgetKey, QStringList &tabs) const
{
    return readList(value(tabbedWidgetKey(widgetKey, "/UserHidden")), tabs);
}
