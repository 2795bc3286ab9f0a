#include "app/startmodule/BLPlugin.h"

#include "app/shell/ELHostConfig.h"
#include "app/startmodule/BLCtrlr.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/toolbox/ZNAnalyticsFeatures.h"
#include "platform/tyl/TYLHost.h"
#include "platform/tyl/TYLPluginInfo.h"
#include "platform/widgets/VemoMessageBox.h"

#include <QtGui/QAction>
#include <QtGui/QKeySequence>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QWidget>

BLPlugin::BLPlugin(QObject *parent)
    : TYLPluginBase({}, parent)
{
    setObjectName(QStringLiteral("BLPlugin"));
}

BLPlugin::~BLPlugin()
{
    // The menus have no parent; the menu bar only shows them.
    delete mFileMenu.data();
    delete mHelpMenu.data();
}

QMenu *BLPlugin::fileMenu() const
{
    return mFileMenu;
}

QMenu *BLPlugin::helpMenu() const
{
    return mHelpMenu;
}

int BLPlugin::describe(TYLPluginInfo &info)
{
    describeNonEditingModule(info, ZNNDService::kZNTYLPluginIDBrowseLight, tr("Browse Light"),
                             kTYLPluginEnvironmentBrowseLight);
    info.secondFlag = true;
    return 0;
}

int BLPlugin::startup(TYLHost *host, TYLSettings *settings)
{
    const int result = TYLPluginBase::startup(host, settings);
    if (!host || view())
        return result;
    // The start page; the start view with its open buttons takes its place
    // when it comes.
    auto *page = new QWidget(host->mainWindow());
    page->setObjectName(QStringLiteral("BLView"));
    setView(page);
    host->addEnvironmentPage(kTYLPluginEnvironmentBrowseLight, page);
    BLCtrlr *controller = BLCtrlr::sharedInstance();
    controller->host = host;
    // The editions that edit photos one by one list them in the filmstrip;
    // photos open only once that list exists.
    if (ELHostConfig::sharedInstance()->isResizeOrHushlineProduct())
        controller->createStandaloneEditControllers();
    return result;
}

int BLPlugin::shutdown()
{
    return 0;
}

int BLPlugin::activate(TYLRunInfo &runInfo)
{
    const int result = TYLPluginBase::activate(runInfo);
    if (!mFileMenu)
        buildFileMenu();
    if (!mHelpMenu)
        buildHelpMenu();
    if (TYLHost *h = host()) {
        h->addMenu(mFileMenu);
        h->addMenu(mHelpMenu);
        h->trackFeature(ZNCFStringToQString(kZNAnalyticsBrowseModule));
    }
    return result;
}

int BLPlugin::deactivate(TYLRunInfo &runInfo, ELPluginDeactivateInfo &info)
{
    const int result = TYLPluginBase::deactivate(runInfo, info);
    if (TYLHost *h = host()) {
        h->removeMenu(mFileMenu);
        h->removeMenu(mHelpMenu);
    }
    return result;
}

void BLPlugin::buildFileMenu()
{
    mFileMenu = new QMenu(tr("File"));
    mFileMenu->setObjectName(QStringLiteral("BLFileMenu"));
    QAction *open = mFileMenu->addAction(tr("Open..."), this, &BLPlugin::openSlot);
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    const ELHostConfig *config = ELHostConfig::sharedInstance();
    // The batch entries open the HDR and portrait batch managers, which come
    // with the batch builders; their products are not built yet.
    if (config->isHdrOrPortraitProduct())
        mFileMenu->addSeparator();
    QAction *exit = mFileMenu->addAction(tr("Exit"), this, &BLPlugin::exitSlot);
    exit->setShortcut(QKeySequence::Quit);
}

void BLPlugin::buildHelpMenu()
{
    mHelpMenu = new QMenu(tr("Help"));
    mHelpMenu->setObjectName(QStringLiteral("BLHelpMenu"));
    const QString product = ELHostConfig::sharedInstance()->title();
    // The help entries open the maker's pages, which the toolbox serves;
    // until it does they stay disabled.
    mHelpMenu->addAction(tr("%1 Online Help...").arg(product))->setEnabled(false);
    mHelpMenu->addAction(tr("Video Tutorials"))->setEnabled(false);
    mHelpMenu->addSeparator();
    mHelpMenu->addAction(tr("About %1").arg(product), this, [this, product] {
        QWidget *parent = host() ? host()->mainWindow() : nullptr;
        VemoMessageBox::information(parent, tr("About %1").arg(product),
                                    product + QLatin1Char(' ') + ELHostConfig::sharedInstance()->versionString());
    });
}

void BLPlugin::openSlot()
{
    BLCtrlr::sharedInstance()->openPhotos();
}

void BLPlugin::exitSlot()
{
    if (QWidget *window = host() ? host()->mainWindow() : nullptr)
        window->close();
}
