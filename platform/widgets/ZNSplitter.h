#pragma once

#include <QtWidgets/QSplitter>

// A splitter whose handles are drawn in the theme: a dark seam with a small
// grip in the middle that lights up in the accent colour under the mouse
// and while dragged.
class ZNSplitter : public QSplitter
{
    Q_OBJECT
public:
    explicit ZNSplitter(QWidget *parent = nullptr);
    explicit ZNSplitter(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    QSplitterHandle *createHandle() override;
};
