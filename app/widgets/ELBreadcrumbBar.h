#pragma once

// The browse breadcrumbs of the main window: the path of the location the
// browser shows, the callbacks through which the modules follow what the
// user picks (a crumb, a location, a file, an arrow), and the location menu
// of the location button (folder path, recent folders, recent files).
//
// The row that shows the crumbs, arrows and texts is the widget library's
// browse options bar. This build's widget library has none, so the bar
// shows nothing itself (optionsBar() is null) and the main window hides the
// place kept for it; the crumbs, callbacks, menu and signals work without
// it.
//
// GUI thread only. The catalog reads are synchronous; a missing catalog
// service, an unreadable item or a missing file only leave entries out.

#include "platform/qtcore/services/types/ZNExploreKey.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <optional>
#include <utility>

class QMenu;
class QPoint;
class QWidget;
class ZNExploreBaseItem;
class ZNQtPath;

class ELBreadcrumbBar : public QObject
{
    Q_OBJECT
public:
    // A crumb's display text and a variant holding its key.
    using Crumb = std::pair<QString, QVariant>;
    using CrumbList = QList<Crumb>;
    using KeyCallback = std::function<void(const ZNExploreKey &)>;
    using ArrowCallback = std::function<void()>;

    // Most entries each section of the location menu lists from the recent
    // lists.
    static constexpr int kMaxRecentEntries = 5;

    explicit ELBreadcrumbBar(QObject *parent = nullptr);
    ~ELBreadcrumbBar() override;

    // The row the host puts into its layout; null while there is none.
    QWidget *optionsBar() const { return mOptionsBar; }

    // Each replaces the callback with a copy; an empty one turns it off.
    void setLocationCallback(KeyCallback callback);
    void setLeftArrowCallback(ArrowCallback callback);
    void setRightArrowCallback(ArrowCallback callback);
    void setFileCallback(KeyCallback callback);

    // The crumbs announced last, root first.
    const CrumbList &breadcrumbs() const { return mBreadcrumbs; }

    // The location menu as the location button opens it: a heading per
    // section and one entry per folder of the path and per recent folder
    // or file, each entry's data its key and its triggered signal going to
    // onLocation. The caller owns the menu.
    QMenu *createLocationMenu();

signals:
    void currentLocationChanged(const ZNExploreKey &key);
    void currentFilenameChanged(const ZNExploreKey &key);

public slots:
    void onBreadcrumb(const ZNExploreKey &key);
    void onLeftArrow();
    void onRightArrow();
    // Opens the location menu at the point (global coordinates) and waits
    // for it to close.
    void onLocationBtn(const QPoint &point);
    void onDesktop();
    // The handler of every entry of the location menu.
    void onLocation();
    void onBreadcrumbsChanged(const ELBreadcrumbBar::CrumbList &breadcrumbs);

private:
    void addHeading(QMenu *menu, const QString &title);
    void addEntry(QMenu *menu, const QString &title, const ZNExploreKey &key);
    void addFolderPathSection(QMenu *menu);
    // The entry's title for an item of a recent list, or none to leave the
    // item out.
    using EntryTitle = std::function<std::optional<QString>(const ZNExploreBaseItem &item, const ZNQtPath &path)>;
    // Adds up to kMaxRecentEntries entries; items left out do not count.
    void addRecentSection(QMenu *menu, const QList<ZNExploreKey> &keys, const EntryTitle &title);
    void addRecentFoldersSection(QMenu *menu);
    void addRecentFilesSection(QMenu *menu);

    QWidget *mOptionsBar = nullptr;
    CrumbList mBreadcrumbs;
    KeyCallback mLocationCallback;
    ArrowCallback mLeftArrowCallback;
    ArrowCallback mRightArrowCallback;
    KeyCallback mFileCallback;
};
