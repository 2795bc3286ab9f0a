#pragma once

#include "platform/core/ZNProgressRef.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtWidgets/QWidget>

class QTimer;

// What the two progress displays of the main window share: a text, a
// percentage or a busy state, and the stack of progress handles that the
// background task manager pushes while its jobs run. The display shows
// itself for the first handle pushed and hides after the last is popped;
// while handles are pushed it follows the newest one: its title (or stage
// name) and the share of its stage done, busy while the stage has no count.
// It can also be driven by hand with show, hide, setText and setProgress.
// GUI thread only: callers on job threads hand over with a queued call and
// keep each handle alive until it is popped.
class VemoProgressWidgetBase : public QWidget
{
    Q_OBJECT
public:
    explicit VemoProgressWidgetBase(QWidget *parent = nullptr);

    void setText(const QString &text);
    QString text() const { return mText; }
    // 0 to 100, clamped; a negative value shows a busy bar without an end.
    void setProgress(int percent);
    int progress() const { return mPercent; }
    bool isBusy() const { return mPercent < 0; }

    // Handles of running jobs, newest last. Pushing a handle already pushed
    // or popping one that is not there changes nothing.
    void pushProgress(ZNProgressRef progress, bool modal);
    void popProgress(ZNProgressRef progress);
    int progressCount() const { return int(mHandles.size()); }
    // Whether any pushed handle asked to block the user meanwhile.
    bool isModal() const;

protected:
    // Draws the progress bar into rect: the groove and, for a percentage,
    // the filled part; for the busy state a sliding segment.
    void paintBar(QPainter &painter, const QRectF &rect) const;
    // Called after the modal state may have changed.
    virtual void modalChanged(bool modal);
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateAnimation();
    // Takes text and share from the newest pushed handle.
    void followProgress();

    struct Entry
    {
        ZNProgressRef handle;
        bool modal;
    };
    QList<Entry> mHandles;
    QString mText;
    int mPercent = -1;
    int mPhase = 0;
    QTimer *mAnimation;
    QTimer *mFollow;
};
