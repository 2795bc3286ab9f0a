#include "browse/metadata/BRCommvoVuvevidoController.h"

#include "browse/controller/IBRController.h"

#include <QtGui/QAction>
#include <QtWidgets/QWidget>

namespace {

std::vector<ZNExploreKey> targetKeys(IBRController *controller)
{
    return controller ? controller->targetKeys(0, 1) : std::vector<ZNExploreKey>();
}

} // namespace

BRCommvoVuvevidoController::BRCommvoVuvevidoController(IBRController *controller)
    : mController(controller)
{
    connect(this, &BRCommvoVuvevidoController::updateMetadataGUISignal, this,
            &BRCommvoVuvevidoController::onUpdateMetadataGUI, Qt::QueuedConnection);
}

BRCommvoVuvevidoController::~BRCommvoVuvevidoController()
{
    disconnect(this, &BRCommvoVuvevidoController::updateMetadataGUISignal, this,
               &BRCommvoVuvevidoController::onUpdateMetadataGUI);
}

// The controls come from the widget library; they are reached by their
// signal and slot signatures so that any control that has them serves.
void BRCommvoVuvevidoController::wireControls(bool on)
{
    if (!mController)
        return;
    const auto wire = [this, on](QWidget *control, const char *signal, const char *slot) {
        if (!control)
            return;
        if (on)
            connect(control, signal, this, slot);
        else
            disconnect(control, signal, this, slot);
    };
    wire(mController->ratingWidget(), SIGNAL(ratingChanged(int)), SLOT(onRatingWidgetChanged(int)));
    wire(mController->likeDislikeWidget(), SIGNAL(likeDislikeStateChanged(int)),
         SLOT(onLikeDislikeWidgetChanged(int)));
    wire(mController->colorLabelButton(), SIGNAL(pressed()), SLOT(onColorButtonPressed()));
}

int BRCommvoVuvevidoController::ensureConnected()
{
    if (!mConnected)
        wireControls(true);
    mConnected = true;
    return 0;
}

int BRCommvoVuvevidoController::disconnectWidgets()
{
    if (mConnected)
        wireControls(false);
    mConnected = false;
    return 0;
}

int BRCommvoVuvevidoController::likeStateIndex(int likeFlag)
{
    switch (likeFlag) {
    case 2:
        return 1;
    case 4:
        return 2;
    default:
        return 0;
    }
}

void BRCommvoVuvevidoController::onRatingWidgetChanged(int inRating)
{
    const std::vector<ZNExploreKey> keys = targetKeys(mController);
    if (!keys.empty())
        mController->setRating(keys, inRating);
}

void BRCommvoVuvevidoController::onLikeDislikeWidgetChanged(int inLikeDislikeState)
{
    const std::vector<ZNExploreKey> keys = targetKeys(mController);
    if (!keys.empty())
        mController->setLikeDislikeState(keys, inLikeDislikeState);
}

void BRCommvoVuvevidoController::onColorButtonPressed()
{
    // The colour-label menu is built for the filmstrip's current photo,
    // which the browse menus provide; until then a press offers no menu.
}

void BRCommvoVuvevidoController::onColorWidgetChanged()
{
    auto *action = qobject_cast<QAction *>(sender());
    const std::vector<ZNExploreKey> keys = targetKeys(mController);
    if (!action || keys.empty())
        return;
    mController->setColorLabel(keys, action->property("label").toString());
}

void BRCommvoVuvevidoController::onUpdateMetadataGUI(int rating, int likeFlag, const QString &colorLabel)
{
    Q_UNUSED(colorLabel);
    if (!mController)
        return;
    if (QWidget *widget = mController->ratingWidget())
        QMetaObject::invokeMethod(widget, "setRating", Q_ARG(int, rating));
    if (QWidget *widget = mController->likeDislikeWidget())
        QMetaObject::invokeMethod(widget, "setLikeDislikeState", Q_ARG(int, likeStateIndex(likeFlag)));
}
