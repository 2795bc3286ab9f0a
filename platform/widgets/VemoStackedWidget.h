#pragma once

#include <QtWidgets/QStackedWidget>

// A page stack that can size itself to the page it shows rather than to its
// largest page, so that a footer or tool well shrinks and grows with its
// current content.
class VemoStackedWidget : public QStackedWidget
{
    Q_OBJECT
public:
    explicit VemoStackedWidget(QWidget *parent = nullptr);

    void setAdjustSizeOnCurrentChanged(bool adjust);
    bool adjustSizeOnCurrentChanged() const { return mAdjust; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    bool mAdjust = false;
};
