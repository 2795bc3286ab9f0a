#pragma once

// Where tabbed widgets keep the order of their tabs, the order in which tabs
// were selected and the tabs the user hid, each under the widget's key.

#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QStringList>

class IVemoTabbedWidgetPreferences
{
public:
    virtual ~IVemoTabbedWidgetPreferences() = default;

    // The readers return false and leave the list untouched when nothing is
    // kept for the widget; otherwise they replace it and return true.
    virtual void setSortOrder(const QString &widgetKey, const QStringList &order) = 0;
    virtual bool sortOrder(const QString &widgetKey, QStringList &order) const = 0;
    virtual void setSelectionOrder(const QString &widgetKey, const QStringList &order) = 0;
    virtual bool selectionOrder(const QString &widgetKey, QStringList &order) const = 0;
    virtual void setUserHidden(const QString &widgetKey, const QStringList &tabs) = 0;
    virtual bool userHidden(const QString &widgetKey, QStringList &tabs) const = 0;
};

Q_DECLARE_INTERFACE(IVemoTabbedWidgetPreferences, "com.corvel.IVemoTabbedWidgetPreferences")
