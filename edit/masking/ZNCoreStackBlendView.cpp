#include "edit/masking/ZNCoreStackBlendView.h"

#include "platform/core/CBaseCore.h"
#include "platform/qtcore/services/stack/ZNCoreStackBundle.h"

ZNCoreStackBlendView::ZNCoreStackBlendView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("blendView"));
    setEnabled(false);
}

ZNCoreStackBlendView::~ZNCoreStackBlendView()
{
    if (mBundle)
        mBundle->Release();
}

void ZNCoreStackBlendView::setStackItem(ZNCoreStackCtrlr *stackCtrlr, ZNCoreStackBundle *bundle)
{
    mStackCtrlr = stackCtrlr;
    ZNReplaceReference(mBundle, bundle);
    setEnabled(mStackCtrlr && mBundle);
}
