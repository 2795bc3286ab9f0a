#pragma once

#include <QtWidgets/QFrame>

// A frame that can take the heads-up look (VemoHUDOverlayStyle) when it is
// laid over the photo, and drop it again when it moves beside it.
class VemoFrame : public QFrame
{
    Q_OBJECT
public:
    explicit VemoFrame(QWidget *parent = nullptr);

    void setHudOverlay(bool on);
    bool hudOverlay() const;
};
