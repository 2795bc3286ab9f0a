#pragma once

// Shows the background task manager's jobs in the main window's background
// progress area. The manager calls pushProgress and popProgress on its job
// threads; the calls are carried to the GUI thread, and a shown job's
// progress is held until it is popped. There a progress display
// of the widget library gets them as they are; any other area gets a busy
// bar of its own and is shown while at least one job runs, hidden otherwise.

#include "platform/qtcore/services/IZNBackgroundTaskProgressWidget.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>

class QProgressBar;
class QWidget;
class VemoProgressWidgetBase;

class ELBackgroundMgrProgressWidget : public QObject, public IZNBackgroundTaskProgressWidget
{
    Q_OBJECT
public:
    // controls: the area that shows the progress, not owned; may be null,
    // and then nothing is shown. Lives on the creating (GUI) thread.
    explicit ELBackgroundMgrProgressWidget(QWidget *controls);
    ~ELBackgroundMgrProgressWidget() override;

    // Any thread. A null handle, or no area, changes nothing. Only a
    // progress display tells modal jobs apart.
    void pushProgress(ZNProgressRef progress, bool modal) override;
    void popProgress(ZNProgressRef progress) override;

    // GUI thread: the jobs shown now, oldest first.
    QList<ZNProgressRef> shownProgress() const { return mShown; }
    QWidget *controls() const;
    QProgressBar *progressBar() const;

private:
    void addJob(ZNProgressRef progress, bool modal);
    void removeJob(ZNProgressRef progress);
    void refresh();

    // Set once at construction, so that job threads may read it.
    const bool mHasControls;
    QPointer<QWidget> mControls;
    // Set when the area is a progress display of its own.
    QPointer<VemoProgressWidgetBase> mDisplay;
    QPointer<QProgressBar> mBar;
    QList<ZNProgressRef> mShown;
};
