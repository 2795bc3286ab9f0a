#pragma once

// A single-shot timer that runs a callback once the wait is over. Starting
// it while it waits starts the wait again, so a burst of starts gives one
// callback, one interval after the last start. A callback that answers
// false could not do its work yet: the timer waits another interval and
// asks again.
//
// start, stop, isActive and interval are virtual so that a test can drive
// the timer on a clock of its own and run the callback with fire().

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <functional>

class ZNDelayedTimer : public QObject
{
    Q_OBJECT
public:
    using Callback = std::function<bool()>;

    explicit ZNDelayedTimer(QObject *parent = nullptr);
    ~ZNDelayedTimer() override;

    void setCallback(Callback callback) { mCallback = std::move(callback); }
    const Callback &callback() const { return mCallback; }

    // (Re)starts the wait with this interval in milliseconds.
    virtual void start(int msec);
    virtual void stop();
    virtual bool isActive() const;
    virtual int interval() const;

    // Runs the callback now, as the end of the wait does: a false answer
    // starts another wait of the same interval. Without a callback nothing
    // happens.
    void fire();

private:
    QTimer mTimer;
    int mInterval = 0;
    Callback mCallback;
};
