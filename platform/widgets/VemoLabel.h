#pragma once

#include <QtWidgets/QLabel>

class QTimer;

// The library's label. Besides showing text or an image it reports a double
// click and, when its hold switch is on, a press-and-hold: holdLabelPressed
// once the button has stayed down for the hold delay, and holdLabelReleased
// when it comes up again (or the label is hidden or disabled meanwhile), so
// every hold press is paired with exactly one release. A short click never
// starts a hold, so double clicks and holds do not mix.
class VemoLabel : public QLabel
{
    Q_OBJECT
public:
    explicit VemoLabel(QWidget *parent = nullptr);
    explicit VemoLabel(const QString &text, QWidget *parent = nullptr);
    ~VemoLabel() override;

    // The press-and-hold switch; off by default.
    void setHoldEnabled(bool enabled);
    bool holdEnabled() const { return mHoldEnabled; }
    // How long the button must stay down before a hold begins (ms).
    void setHoldDelay(int milliseconds);
    int holdDelay() const;
    bool isHolding() const { return mHolding; }

    // Look of the label: a style number of the theme (0 plain) and an
    // optional image shown instead of the text.
    void setLabelStyle(int style);
    int labelStyle() const { return mLabelStyle; }
    void setLabelImage(const QPixmap &image);

signals:
    void doubleClicked();
    void holdLabelPressed();
    void holdLabelReleased();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void beginHold();
    void endHold();

    QTimer *mHoldTimer;
    bool mHoldEnabled = false;
    bool mHolding = false;
    int mLabelStyle = 0;
};
