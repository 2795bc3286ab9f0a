#include "platform/widgets/VemoNavigatorLoupeControlsWidget.h"

#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewController.h"
#include "platform/widgets/ZNCoreViewControllerNav.h"

#include <QtCore/QList>
#include <QtWidgets/QLabel>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace {
constexpr int kRefreshDelayMs = 60;

// The loupes alive, on the GUI thread only.
QList<VemoNavigatorLoupeControlsWidget *> &liveLoupes()
{
    static QList<VemoNavigatorLoupeControlsWidget *> loupes;
    return loupes;
}
bool gQuitting = false;
} // namespace

VemoNavigatorLoupeControlsWidget::VemoNavigatorLoupeControlsWidget(QWidget *parent)
    : QWidget(parent)
    , mView(new ZNCoreView(this))
    , mMagLabel(new QLabel(this))
{
    setObjectName(QStringLiteral("VemoNavigatorLoupeControlsWidget"));
    mView->setObjectName(QStringLiteral("navigatorView"));
    mView->setMinimumSize(160, 110);
    mMagLabel->setObjectName(QStringLiteral("magnificationLabel"));
    mMagLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(mView, 1);
    layout->addWidget(mMagLabel);

    mRefreshTimer.setSingleShot(true);
    mRefreshTimer.setInterval(kRefreshDelayMs);
    connect(&mRefreshTimer, &QTimer::timeout, this, &VemoNavigatorLoupeControlsWidget::refresh);
    liveLoupes().append(this);
    refresh();
}

VemoNavigatorLoupeControlsWidget::~VemoNavigatorLoupeControlsWidget()
{
    liveLoupes().removeAll(this);
}

int VemoNavigatorLoupeControlsWidget::init(ZNCoreViewController *viewController, ZNCoreViewControllerNav *navController)
{
    if (!viewController || !navController)
        return 1026;
    if (mViewController)
        disconnect(mViewController, nullptr, this, nullptr);
    mViewController = viewController;
    navController->setView(mView);
    navController->setViewMag(0.0);
    connect(viewController, &ZNCoreViewController::roiChangedRI, navController, &ZNCoreViewControllerNav::onROIChangedRI,
            Qt::UniqueConnection);
    connect(navController, &ZNCoreViewControllerNav::viewCenterChangedRI, viewController, &ZNCoreViewController::panToRI,
            Qt::UniqueConnection);
    connect(viewController, &ZNCoreViewController::roiChangedRI, this, &VemoNavigatorLoupeControlsWidget::scheduleRefresh);
    // Show the main view's photo and region at once.
    navController->showPhotoOf(viewController);
    navController->onROIChangedRI(viewController->viewROI());
    refresh();
    return 0;
}

QString VemoNavigatorLoupeControlsWidget::magnificationText() const
{
    if (!mViewController || mViewController->viewMag() == 0.0)
        return tr("Fit");
    return tr("%1%").arg(std::lround(mViewController->screenMag() * 100.0));
}

void VemoNavigatorLoupeControlsWidget::scheduleRefresh()
{
    if (!gQuitting)
        mRefreshTimer.start();
}

void VemoNavigatorLoupeControlsWidget::refresh()
{
    mMagLabel->setText(magnificationText());
}

void VemoNavigatorLoupeControlsWidget::shutdownAppQuit()
{
    gQuitting = true;
    for (VemoNavigatorLoupeControlsWidget *loupe : std::as_const(liveLoupes()))
        loupe->mRefreshTimer.stop();
}

void VemoNavigatorLoupeControlsWidget::resetForTesting()
{
    gQuitting = false;
}
