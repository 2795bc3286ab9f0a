#pragma once

#include <QtWidgets/QAbstractButton>

// A flat button showing a double arrow (two chevrons), used to show or hide
// a side panel. Arrow state true points the arrows left, false right.
class VemoDoubleArrowButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit VemoDoubleArrowButton(QWidget *parent = nullptr);

    void setArrowState(bool pointsLeft);
    bool arrowState() const { return mPointsLeft; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool mPointsLeft = true;
};
