#include "services/cloud/ELCloudConnectControlCenter.h"

#include "platform/qtcore/services/ZNCloudConnect.h"

#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QAbstractButton>

#include <cmath>

// The details popup that hovering or clicking the button opens is not part
// of this build; the button shows the state alone.

ELCloudConnectControlCenter::ELCloudConnectControlCenter()
{
    const char *const images[] = {":/ZNWidgets/ToolButtons/SyncStatusGray.png",
                                  ":/ZNWidgets/ToolButtons/SyncStatusGreen.png",
                                  ":/ZNWidgets/ToolButtons/SyncStatusCyan.png",
                                  ":/ZNWidgets/ToolButtons/SyncStatusRed.png"};
    for (int i = 0; i < 4; ++i)
        mStateImages[i] = QImage(QString::fromLatin1(images[i]));
    mButtonTimer.setSingleShot(true);
    mButtonTimer.setInterval(1200);
    connect(&mButtonTimer, &QTimer::timeout, this, &ELCloudConnectControlCenter::onToolButtonTimeout);
    connect(this, &ELCloudConnectControlCenter::changeToolButtonStatusSignal, this,
            &ELCloudConnectControlCenter::onChangeToolButtonStatus, Qt::QueuedConnection);
}

ELCloudConnectControlCenter::~ELCloudConnectControlCenter()
{
    onToolButtonTimeout();
    mToolButton = nullptr;
    disconnect();
}

int ELCloudConnectControlCenter::stateForStatus(const ZNCloudConnectStatus &status)
{
    // Storage counts in whole hundreds of megabytes, rounded up.
    const double usedRounded = std::ceil(double(status.storageUsed) / 100.0) * 100.0;
    if (!status.enabled)
        return kDisabled;
    if (status.subscriptionExpired || !status.internetConnection || status.loginFailed || !status.loggedIn
        || status.error)
        return kError;
    if (status.storageQuota < status.storageUsed || usedRounded >= double(status.storageQuota) * 0.9)
        return kError;
    return status.pendingJobs > 0 ? kWorking : kUpToDate;
}

void ELCloudConnectControlCenter::statusChanged(const ZNCloudConnectStatus &status)
{
    const int state = stateForStatus(status);
    if (state != mState)
        emit changeToolButtonStatusSignal(state);
    QMutexLocker locker(&mRecordLock);
    mStatus = status;
}

void ELCloudConnectControlCenter::messageChanged(const QString &text, int kind)
{
    if (!text.isEmpty()) {
        QMutexLocker locker(&mTextLock);
        mStatusText = text;
    }
    if (kind == kMessageError && mState != kError)
        emit changeToolButtonStatusSignal(kError);
}

void ELCloudConnectControlCenter::onChangeToolButtonStatus(int state)
{
    if (state == mState)
        return;
    if (state != kError) {
        QMutexLocker locker(&mTextLock);
        mStatusText.clear();
    }
    mState = state;
    mButtonTimer.start();
}

void ELCloudConnectControlCenter::onToolButtonTimeout()
{
    if (!mToolButton)
        return;
    const int state = mState;
    mToolButton->setIcon(QIcon(QPixmap::fromImage(mStateImages[state])));
    mToolButton->setToolTip(toolTipForState(state));
    mToolButton->setCheckable(false);
}

void ELCloudConnectControlCenter::setToolButton(QAbstractButton *button)
{
    mToolButton = button;
}

QString ELCloudConnectControlCenter::statusText() const
{
    QMutexLocker locker(&mTextLock);
    return mStatusText;
}

ZNCloudConnectStatus ELCloudConnectControlCenter::lastStatus() const
{
    QMutexLocker locker(&mRecordLock);
    return mStatus;
}

QString ELCloudConnectControlCenter::toolTipForState(int state)
{
    static const char *const texts[] = {QT_TR_NOOP("%1 Disabled"), QT_TR_NOOP("%1 Up to Date"),
                                        QT_TR_NOOP("%1 is Working"), QT_TR_NOOP("%1 Error")};
    if (state < kDisabled || state > kError)
        return QString();
    return tr(texts[state]).arg(QString::fromUtf8(ZNCloudConnect::kMarketingName));
}
