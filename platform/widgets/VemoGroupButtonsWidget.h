#pragma once

#include <QtCore/QStringList>
#include <QtWidgets/QWidget>

// A segmented control: a row of joined buttons of which exactly one is
// selected (accent-filled). Used above a page stack to pick its page.
// Without buttons it takes no room.
class VemoGroupButtonsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit VemoGroupButtonsWidget(QWidget *parent = nullptr);

    // Replaces the buttons; the first one becomes selected.
    void setGroupButtons(const QStringList &titles);
    QStringList groupButtons() const { return mTitles; }
    int count() const { return int(mTitles.size()); }
    int currentIndex() const { return mCurrent; }
    // The segment under a point, or -1.
    int indexAt(const QPoint &pos) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    void setCurrentIndex(int index);

signals:
    void currentIndexChanged(int index);
    // The user picked a segment (also when it was selected already).
    void buttonClicked(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QRectF segment(int index) const;

    QStringList mTitles;
    int mCurrent = -1;
    int mHover = -1;
};
