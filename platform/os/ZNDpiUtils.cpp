#include "platform/os/ZNDpiUtils.h"

#include <QtCore/QtGlobal>
#include <QtGui/QGuiApplication>
#include <QtGui/QPaintDevice>
#include <QtGui/QPainter>
#include <QtGui/QScreen>

#include <atomic>
#include <cmath>

namespace {
std::atomic<bool> gHighDpiEnabled{true};
}

void ZNDpiUtils::setHighDpiEnabled(bool enabled)
{
    gHighDpiEnabled = enabled;
    if (enabled)
        return;
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qputenv("QT_SCALE_FACTOR", "1");
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
}

bool ZNDpiUtils::isHighDpiEnabled()
{
    return gHighDpiEnabled;
}

void ZNDpiUtils::configureDpiForMonitors(bool)
{
}

int ZNDpiUtils::devicePixelRatio(const QPaintDevice *device)
{
    qreal ratio = 1.0;
    if (device)
        ratio = device->devicePixelRatioF();
    else if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) && QGuiApplication::primaryScreen())
        ratio = QGuiApplication::primaryScreen()->devicePixelRatio();
    return qMax(1, int(std::ceil(ratio - 0.001)));
}

void ZNDpiUtils::configureQPainterForDpi(QPainter &painter)
{
    const QPaintDevice *device = painter.device();
    if (devicePixelRatio(device) > 1)
        painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::Antialiasing);
}
