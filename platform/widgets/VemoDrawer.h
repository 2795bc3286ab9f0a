#pragma once

#include <QtWidgets/QWidget>

class QVariantAnimation;

// A narrow bar along one side of the window that holds tool wells. It draws
// a darker band with a separating line on its inner side, and slides shut
// (its width runs down to nothing) and open again.
class VemoDrawer : public QWidget
{
    Q_OBJECT
public:
    explicit VemoDrawer(QWidget *parent = nullptr);

    // The window side the drawer hugs; the separating line is on the other
    // side. Left by default.
    void setEdge(Qt::Edge edge);
    Qt::Edge edge() const { return mEdge; }

    bool isOpen() const { return mOpen; }

public slots:
    void setOpen(bool open, bool animated = false);

signals:
    void openChanged(bool open);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Qt::Edge mEdge = Qt::LeftEdge;
    bool mOpen = true;
    QVariantAnimation *mSlide = nullptr;
};
