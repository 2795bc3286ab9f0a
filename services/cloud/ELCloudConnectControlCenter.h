#pragma once

// The object behind the main window's cloud-sync status button. The sync
// service reports its status and messages from its own threads; the
// control centre turns them into one of four button states (disabled, up
// to date, working, error) on the GUI thread, shown 1.2 seconds after the
// last change so that quick changes show only the final state. Reference
// counted through the service's interface: the main window registers it
// with the service and releases it when it closes.

#include "platform/qtcore/services/IZNCloudConnectControlCenter.h"
#include "platform/qtcore/services/ZNCloudConnectStatus.h"

#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QTimer>
#include <QtGui/QImage>

#include <array>
#include <atomic>

class QAbstractButton;

class ELCloudConnectControlCenter : public QObject, public IZNCloudConnectControlCenter
{
    Q_OBJECT

public:
    enum State : int { kDisabled = 0, kUpToDate = 1, kWorking = 2, kError = 3 };

    ELCloudConnectControlCenter();

    // The button state a status report asks for.
    static int stateForStatus(const ZNCloudConnectStatus &status);

    // Any thread.
    void statusChanged(const ZNCloudConnectStatus &status) override;
    void messageChanged(const QString &text, int kind) override;

    // The main window's status button; null forgets it.
    void setToolButton(QAbstractButton *button);
    QAbstractButton *toolButton() const { return mToolButton; }

    int state() const { return mState; }
    QString statusText() const;
    ZNCloudConnectStatus lastStatus() const;
    // The tooltip of a state, with the service's marketing name.
    static QString toolTipForState(int state);

signals:
    void changeToolButtonStatusSignal(int state);

private slots:
    void onChangeToolButtonStatus(int state);
    void onToolButtonTimeout();

protected:
    ~ELCloudConnectControlCenter() override;

private:
    std::array<QImage, 4> mStateImages;
    QPointer<QAbstractButton> mToolButton;
    QTimer mButtonTimer;
    std::atomic<int> mState{kDisabled};
    mutable QMutex mTextLock;
    QString mStatusText;
    mutable QMutex mRecordLock;
    ZNCloudConnectStatus mStatus;
};
