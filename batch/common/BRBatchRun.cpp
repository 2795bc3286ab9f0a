#include "batch/common/BRBatchRun.h"

#include "platform/core/ZNLog.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/ZNWidgetsActiveMainWindow.h"

#include <atomic>

namespace {

constexpr int kNotSupported = 1025;

std::atomic<bool> gBatchUnderWay{false};

} // namespace

BRBatchRun::BRBatchRun()
{
    bool expected = false;
    mClaimed = gBatchUnderWay.compare_exchange_strong(expected, true);
}

BRBatchRun::~BRBatchRun()
{
    if (mClaimed)
        gBatchUnderWay.store(false);
}

int BRBatchRun::refuseNotOffered(QWidget *parent, const QString &title, const QString &text)
{
    VemoMessageBox box(title, text, QMessageBox::Ok, parent ? parent : ZNWidgetsActiveMainWindow());
    box.setIcon(QMessageBox::Information);
    box.exec();
    ZNLogEvent(kNotSupported, __FILE__, __LINE__);
    return kNotSupported;
}
