#include "edit/masking/ZNCoreStackMaskView.h"

#include "edit/controller/PCController.h"
#include "platform/core/CBaseCore.h"
#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"

namespace {
constexpr int kErrNoObject = 1026;
}

ZNCoreStackMaskView::ZNCoreStackMaskView(QWidget *parent) : VemoSubPanes(parent)
{
    setObjectName(QStringLiteral("maskView"));
    setEnabled(false);
}

ZNCoreStackMaskView::~ZNCoreStackMaskView()
{
    setDeferredJobBundle(nullptr);
    if (mBundle)
        mBundle->Release();
}

int ZNCoreStackMaskView::setModuleCtrlr(IZNModuleCtrlr *moduleCtrlr)
{
    if (!moduleCtrlr) {
        ZNLogEvent(kErrNoObject, kLogSource, __LINE__);
        return kErrNoObject;
    }
    if (moduleCtrlr == mModuleCtrlr)
        return 0;
    mModuleCtrlr = moduleCtrlr;
    mEditorCtrlr = qobject_cast<PCController *>(moduleCtrlr);
    updateEnabled();
    refresh();
    return 0;
}

void ZNCoreStackMaskView::setStackBundle(ZNCoreStackCtrlr *stackCtrlr, ZNCoreStackBundle *bundle)
{
    mStackCtrlr = bundle ? stackCtrlr : nullptr;
    if (bundle != mBundle) {
        ZNReplaceReference(mBundle, bundle);
        setDeferredJobBundle(mBundle);
    }
    updateEnabled();
    refresh();
}

void ZNCoreStackMaskView::setPaneSelectionVisible(bool visible)
{
    mPaneSelectionVisible = visible;
    refresh();
}

void ZNCoreStackMaskView::setPropertiesPanelMode(bool on)
{
    mPropertiesPanelMode = on;
}

void ZNCoreStackMaskView::unbind()
{
    setDeferredJobBundle(nullptr);
    ZNReplaceReference(mBundle, nullptr);
    mStackCtrlr = nullptr;
    mModuleCtrlr = nullptr;
    mEditorCtrlr = nullptr;
    setEnabled(false);
}

void ZNCoreStackMaskView::refresh()
{
    if (mModuleCtrlr && mStackCtrlr && mBundle)
        ++mRefreshes;
    update();
}

void ZNCoreStackMaskView::updateSelection()
{
    update();
}

void ZNCoreStackMaskView::jobCompleted(PCDeferredJob *)
{
    refresh();
}

void ZNCoreStackMaskView::updateEnabled()
{
    setEnabled(mModuleCtrlr && mStackCtrlr && mBundle);
}

void ZNCoreStackMaskView::setDeferredJobBundle(ZNCoreStackBundle *bundle)
{
    if (bundle == mDeferredJobBundle)
        return;
    if (mDeferredJobBundle)
        PCDeferredJobMgr::sharedInstance()->removeListener(mDeferredJobBundle, this);
    mDeferredJobBundle = bundle;
    if (mDeferredJobBundle)
        PCDeferredJobMgr::sharedInstance()->addListener(mDeferredJobBundle, this);
}
