#include "platform/widgets/ZNCoreViewController.h"

#include "platform/widgets/ZNCoreView.h"

#include <QtGui/QImageReader>

ZNCoreViewController::ZNCoreViewController(QObject *parent)
    : QObject(parent)
{
}

void ZNCoreViewController::setView(ZNCoreView *view)
{
    mView = view;
    if (mView && mBackground.isValid())
        mView->setBackgroundColor(mBackground);
}

int ZNCoreViewController::showImageFile(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull())
        return 1059;
    if (mView) {
        mView->setImage(image);
        mView->setZoom(0.0);
    }
    return 0;
}

void ZNCoreViewController::zoomToFit()
{
    if (mView)
        mView->setZoom(0.0);
}

void ZNCoreViewController::setZoom(double magnification)
{
    if (mView)
        mView->setZoom(magnification);
}

void ZNCoreViewController::setBackgroundColor(const QColor &color)
{
    mBackground = color;
    if (mView)
        mView->setBackgroundColor(color);
}
