#include "platform/widgets/VemoFilmstrip.h"

#include "platform/core/ZNLog.h"
#include "platform/widgets/VemoFilmstripController.h"
#include "platform/widgets/VemoFilmstripModel.h"
#include "platform/widgets/VemoGraphicsView.h"

namespace {
constexpr int kRequiredObjectMissing = 1016;
constexpr int kNoObjectGiven = 1026;
} // namespace

VemoFilmstrip::VemoFilmstrip(QObject *parent)
    : QObject(parent)
    , mModel(new VemoFilmstripModel(this))
    , mView(new VemoGraphicsView)
{
}

VemoFilmstrip::~VemoFilmstrip()
{
    // The controller goes first: it takes its cells out of the view.
    delete mController.data();
    if (mView && !mView->parent())
        delete mView.data();
}

QWidget *VemoFilmstrip::viewWidget() const
{
    return mView;
}

VemoGraphicsView *VemoFilmstrip::view() const
{
    return mView;
}

VemoFilmstripController *VemoFilmstrip::controller() const
{
    return mController;
}

int VemoFilmstrip::initController(const VemoFilmstripControllerFactory &factory)
{
    if (!factory) {
        ZNLogEvent(kNoObjectGiven, __FILE__, __LINE__);
        return kNoObjectGiven;
    }
    QStringList selected;
    QString current;
    IFilmstripLeader *leader = nullptr;
    if (mController) {
        selected = mController->selectedPaths();
        current = mController->currentPath();
        leader = mController->leader();
    }
    // The old controller's cells leave the scene before the new one fills it.
    delete mController.data();
    VemoFilmstripController *controller = factory(mView, mModel, this);
    if (!controller) {
        ZNLogEvent(kRequiredObjectMissing, __FILE__, __LINE__);
        if (!mCurrent.isEmpty()) {
            mCurrent.clear();
            emit currentPhotoChanged(QString());
        }
        return kRequiredObjectMissing;
    }
    mController = controller;
    controller->setLeader(leader);
    connect(controller, &VemoFilmstripController::browseItemSelectionChanged, this, &VemoFilmstrip::onSelectionChanged);
    controller->loadItems();
    for (const QString &path : std::as_const(selected))
        controller->selectPath(path, true);
    if (!current.isEmpty())
        controller->selectPath(current, true);
    onSelectionChanged();
    return 0;
}

int VemoFilmstrip::initDefaultController()
{
    return initController([](VemoGraphicsView *view, VemoFilmstripModel *model, VemoFilmstrip *strip) {
        return new VemoFilmstripController(view, model, strip);
    });
}

VemoFilmstripController *VemoFilmstrip::ensureController()
{
    if (!mController)
        initDefaultController();
    return mController;
}

void VemoFilmstrip::onSelectionChanged()
{
    const QString current = mController ? mController->currentPath() : QString();
    if (current == mCurrent)
        return;
    mCurrent = current;
    emit currentPhotoChanged(current);
}

int VemoFilmstrip::addPhoto(const QString &path)
{
    return mModel->addPhoto(path);
}

QStringList VemoFilmstrip::photos() const
{
    return mModel->photos();
}

void VemoFilmstrip::selectPhoto(const QString &path)
{
    if (VemoFilmstripController *controller = ensureController())
        controller->selectPath(path);
}

QString VemoFilmstrip::currentPhoto() const
{
    return mController ? mController->currentPath() : QString();
}
