#pragma once

#include "platform/qtcore/ZNNDModelAdapter.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

class QWidget;
class VemoPresetBrowser;

// Binds a model adapter to a preset browser: addModel loads the adapter's
// presets into the browser, and every category the browser enters is
// reported as an activated container. Neither the adapter nor the browser
// is owned.
class VemoPresetBrowserController : public QObject
{
    Q_OBJECT
public:
    // columnMode: the grid's column count (0 fits); view: the browser's
    // contents view; hostOption: the host's option for this browser, kept
    // for it.
    VemoPresetBrowserController(int columnMode, QWidget *view, ZNNDModelAdapter *adapter, bool hostOption,
                                VemoPresetBrowser *browser, QObject *parent = nullptr);
    ~VemoPresetBrowserController() override;

    // Loads the adapter's model of this kind (ZNNDModelAdapter::ModelKind)
    // into the browser. 1026 without adapter or browser, 1025 when the
    // adapter offers another kind; else 0.
    int addModel(int kind);
    QList<int> models() const { return mModels; }

    void setPluginID(const QString &pluginID) { mPluginID = pluginID; }
    QString pluginID() const { return mPluginID; }
    int columnMode() const { return mColumnMode; }
    bool hostOption() const { return mHostOption; }
    QWidget *view() const { return mView; }
    VemoPresetBrowser *browser() const { return mBrowser; }
    // The adapter: labels of containers (kind 3 the display name) and presets.
    ZNNDModelAdapter *model() const { return mAdapter; }

signals:
    void activateContainerSignal(const ZNExploreKey &key);

private:
    int mColumnMode;
    QPointer<QWidget> mView;
    QPointer<ZNNDModelAdapter> mAdapter;
    bool mHostOption;
    QPointer<VemoPresetBrowser> mBrowser;
    QString mPluginID;
    QList<int> mModels;
};
