#pragma once

#include "platform/qtcore/ZNNDModelAdapter.h"

#include <QtCore/QByteArray>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

// Browses the presets of a model adapter: the category tree on top, and
// below it the current category's contents (its sub-categories, then its
// presets) as a thumbnail grid or a list. Without a current category the
// contents are the top-level categories. Double-clicking a category in the
// contents enters it; the back button goes to its parent.
class VemoPresetBrowser : public QWidget
{
    Q_OBJECT
public:
    enum ViewMode {
        kViewModeThumbnails = 0,
        kViewModeList = 1,
    };

    explicit VemoPresetBrowser(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~VemoPresetBrowser() override;

    // The browser shows the adapter's presets and follows its changes; the
    // adapter is not owned.
    void setModel(ZNNDModelAdapter *model);
    ZNNDModelAdapter *model() const { return mModel; }

    // 0 thumbnails, 1 list; other values are ignored.
    virtual void setViewMode(int mode);
    int viewMode() const { return mViewMode; }
    // The thumbnail size step (0 smallest, 15 largest).
    void setGridSetting(int setting);
    int gridSetting() const { return mGridSetting; }
    QSize thumbnailSize() const;
    // Columns of the thumbnail grid; 0 fits as many as the width allows.
    void setColumnMode(int columns);
    int columnMode() const { return mColumnMode; }

    // Enters a category of the model; false (and no change) when the key
    // names none. An invalid key shows the top level.
    bool enterCategory(const ZNExploreKey &key);
    void showTopLevelCategories() { enterCategory(ZNExploreKey()); }
    ZNExploreKey currentCategory() const { return mCurrent; }

    // The selected preset's id; empty when none.
    QByteArray selectedPreset() const;
    bool selectPreset(const QByteArray &id);

    // The colour profile of the screen the browser is on (for thumbnails).
    void setDisplayProfileName(const QString &name) { mDisplayProfileName = name; }
    QString displayProfileName() const { return mDisplayProfileName; }

    // The contents view and the category tree.
    QListWidget *view() const { return mItems; }
    QTreeWidget *categoryView() const { return mTree; }

public slots:
    // Rebuilds tree and contents from the model, staying in the current
    // category when it still exists.
    void refresh();

signals:
    void categoryChanged(const ZNExploreKey &key);
    void presetSelected(const QByteArray &presetId);
    void presetActivated(const QByteArray &presetId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildTree();
    void rebuildContents();
    void applyViewMode();
    void selectTreeItem(const ZNExploreKey &key);
    void onItemActivated(QListWidgetItem *item);
    void onTreeSelection();

    QPointer<ZNNDModelAdapter> mModel;
    QTreeWidget *mTree;
    QToolButton *mBackButton;
    QLabel *mTitle;
    QStackedWidget *mStack;
    QListWidget *mItems;
    QLabel *mEmptyLabel;
    ZNExploreKey mCurrent;
    QString mDisplayProfileName;
    int mViewMode = kViewModeThumbnails;
    int mGridSetting = 7;
    int mColumnMode = 0;
    bool mUpdatingTree = false;
};
