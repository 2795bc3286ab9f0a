#pragma once

#include <QtGui/QImage>
#include <QtWidgets/QWidget>

// A small thumbnail of the active mask, shown under the masking options.
// The mask is drawn in grey, or as a red overlay on the photo thumbnail
// when a colour overlay type is chosen. Hidden masks draw an empty frame.
class VemoMaskPreviewWidget : public QWidget
{
    Q_OBJECT
public:
    // Overlay types (four-character codes as stored by the settings).
    static constexpr quint32 kOverlayGray = 0x636D5347;      // 'cmSG'
    static constexpr quint32 kOverlaySolid = 0x636D534F;     // 'cmSO'
    static constexpr quint32 kOverlayRubylith = 0x636D5242;  // 'cmRB'

    explicit VemoMaskPreviewWidget(QWidget *parent = nullptr);

    // The mask (grey levels: white is selected) and the photo under it.
    void setMask(const QImage &mask);
    QImage mask() const { return mMask; }
    void setPhoto(const QImage &photo);
    void setMaskVisible(bool visible);
    bool isMaskVisible() const { return mMaskVisible; }
    // Unknown codes show the grey mask; notify is kept for the pop-up that
    // offers the overlay choices.
    void setMaskingOverlayType(quint32 type, bool notify);
    quint32 maskingOverlayType() const { return mOverlayType; }
    // What the widget draws inside its frame; null when nothing is shown.
    QImage renderedPreview() const;

    QSize sizeHint() const override;

signals:
    void maskingOverlayTypeChanged(quint32 type);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage mMask;
    QImage mPhoto;
    bool mMaskVisible = true;
    quint32 mOverlayType = kOverlayGray;
};
