#include "platform/widgets/VemoPresetBrowserController.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/ZNNDModelAdapter.h"
#include "platform/widgets/VemoPresetBrowser.h"

VemoPresetBrowserController::VemoPresetBrowserController(int columnMode, QWidget *view, ZNNDModelAdapter *adapter,
                                                         bool hostOption, VemoPresetBrowser *browser, QObject *parent)
    : QObject(parent)
    , mColumnMode(columnMode)
    , mView(view)
    , mAdapter(adapter)
    , mHostOption(hostOption)
    , mBrowser(browser)
{
    if (mBrowser) {
        mBrowser->setColumnMode(columnMode);
        connect(mBrowser, &VemoPresetBrowser::categoryChanged, this, [this](const ZNExploreKey &key) {
            if (key.isValid())
                emit activateContainerSignal(key);
        });
    }
}

VemoPresetBrowserController::~VemoPresetBrowserController() = default;

int VemoPresetBrowserController::addModel(int kind)
{
    if (!mAdapter || !mBrowser) {
        ZNLogEvent(1026, __FILE__, __LINE__);
        return 1026;
    }
    if (mAdapter->modelKind() != kind) {
        ZNLogEvent(1025, __FILE__, __LINE__);
        return 1025;
    }
    if (!mModels.contains(kind))
        mModels.append(kind);
    const int result = mAdapter->reload();
    mBrowser->setModel(mAdapter);
    return result;
}
