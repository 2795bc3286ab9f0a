#include "edit/view/PCView.h"

#include "platform/tyl/TYLHost.h"

#include <QtWidgets/QLayout>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

PCView::PCView(const std::string &pluginID, QObject *parent)
    : QObject(parent)
    , mPluginID(pluginID)
{
}

PCView::~PCView()
{
    shutdown(true);
}

int PCView::activate(const std::string &personaID)
{
    mPersonaID = personaID;
    mActive = true;
    return 0;
}

int PCView::createPanels()
{
    if (mContainer)
        return 0;
    auto *container = new QWidget;
    container->setObjectName(QStringLiteral("mRightWidgetContainerView"));
    new QVBoxLayout(container);
    mContainer = container;
    return 0;
}

int PCView::showPanels(TYLHost *host)
{
    QWidget *page = host ? host->rightEditPage() : nullptr;
    if (mContainer && page) {
        if (!page->layout())
            new QVBoxLayout(page);
        if (mContainer->parentWidget() != page)
            page->layout()->addWidget(mContainer);
        mContainer->show();
    }
    mPanelsShown = true;
    return 0;
}

void PCView::hidePanels(TYLHost *)
{
    if (mContainer)
        mContainer->hide();
    mPanelsShown = false;
}

int PCView::switchToPersona(const std::string &personaID)
{
    mPersonaID = personaID;
    return 0;
}

int PCView::reloadPanels(bool)
{
    return 0;
}

void PCView::shutdown(bool)
{
    mActive = false;
    mPanelsShown = false;
    delete mContainer.data();
}
