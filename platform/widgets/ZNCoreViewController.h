#pragma once

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QColor>

class ZNCoreView;

// Drives one preview view: what it shows, its background and its zoom.
class ZNCoreViewController : public QObject
{
    Q_OBJECT
public:
    explicit ZNCoreViewController(QObject *parent = nullptr);

    void setView(ZNCoreView *view);
    ZNCoreView *view() const { return mView; }
    // Reads the photo and shows it fitted; 0, or 1059 when it cannot be read.
    int showImageFile(const QString &path);
    void setDynamicQualityEnabled(bool enabled) { mDynamicQuality = enabled; }
    void setVideoCardStrength(double strength) { mVideoCardStrength = strength; }
    double videoCardStrength() const { return mVideoCardStrength; }
    void zoomToFit();
    void setZoom(double magnification);

public slots:
    void setBackgroundColor(const QColor &color);

private:
    QPointer<ZNCoreView> mView;
    QColor mBackground;
    bool mDynamicQuality = false;
    double mVideoCardStrength = 0.0;
};
