#include "platform/widgets/ZNCoreViewUpdateInfo.h"

#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewController.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>

namespace ZNCoreViewUpdate {

namespace {

Observer &observer()
{
    static Observer sObserver;
    return sObserver;
}

void notify(Request kind, ZNCoreViewController *controller, const ZNCoreViewUpdateInfo *info)
{
    if (observer())
        observer()(kind, controller, info);
}

// Runs the completions once, after the controller's next shown image.
void runAfterNextImage(ZNCoreViewController *controller, const ZNCoreViewUpdateInfo &info)
{
    if (!info.completion && !info.secondCompletion)
        return;
    auto connection = std::make_shared<QMetaObject::Connection>();
    QPointer<ZNCoreViewController> guard(controller);
    auto first = info.completion;
    auto second = info.secondCompletion;
    const uint32_t tag = info.tag;
    *connection = QObject::connect(controller, &ZNCoreViewController::imageShown, controller,
                                   [connection, guard, first, second, tag] {
                                       QObject::disconnect(*connection);
                                       const QRectF region = guard ? guard->viewROI() : QRectF();
                                       if (first)
                                           first(region, tag);
                                       if (second)
                                           second(region, tag);
                                   });
}

} // namespace

void request(ZNCoreViewController *controller, const ZNCoreViewUpdateInfo &info)
{
    if (!controller)
        return;
    notify(Request::Update, controller, &info);
    runAfterNextImage(controller, info);
    controller->setNeedsImage();
}

void requestNewImage(ZNCoreViewController *controller)
{
    if (!controller)
        return;
    notify(Request::NewImage, controller, nullptr);
    controller->setNeedsImage();
}

void reapplyScale(ZNCoreViewController *controller)
{
    if (!controller)
        return;
    notify(Request::ReapplyScale, controller, nullptr);
    // A fitted view fits again by itself, and a zoom the user is driving
    // is not interrupted; setting the fit again would also drop the
    // centre kept for the next zoom.
    const double mag = controller->viewMag();
    if (mag > 0.0 && !controller->isSmoothZooming())
        controller->setZoom(mag);
    controller->setNeedsImage();
}

void setObserver(Observer observer_)
{
    observer() = std::move(observer_);
}

} // namespace ZNCoreViewUpdate
