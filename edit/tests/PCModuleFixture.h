#pragma once

// A small main window for the edit module's tests: a view that renders the
// module's document, a tool well for the module's buttons, a filmstrip that
// records what the module asks of it, and the host operations the module
// uses.

#include "edit/tests/PCTestHostConfig.h"
#include "platform/qtcore/services/ZNBackgroundTaskMgr.h"
#include "platform/testing/StubFilmstrip.h"
#include "platform/testing/WaitFor.h"
#include "platform/tyl/TYLFilmstrip.h"
#include "platform/tyl/TYLHost.h"
#include "platform/widgets/ZNCoreView.h"
#include "platform/widgets/ZNCoreViewController.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

class PCTestFilmstrip : public StubFilmstrip
{
public:
    ZNExploreKey current;
    std::vector<ZNExploreKey> selected;
    QStringList calls;
    QString context;

    void selectionKeys(ZNExploreKey &primary, std::vector<ZNExploreKey> &keys) override
    {
        primary = current;
        keys = selected;
    }
    ZNExploreKey mostSelectedKey() override { return current; }
    std::vector<ZNExploreKey> sortedSelectionKeys() override { return selected; }
    bool isExpanded() override { return true; }
    void selectPreviousItem() override { calls.append(QStringLiteral("previous")); }
    void selectNextItem() override { calls.append(QStringLiteral("next")); }
    void setContext(const QString &c) override { context = c; }
};

class PCTestHost : public TYLHost
{
public:
    PCTestHost()
    {
        window.resize(900, 600);
        auto *layout = new QHBoxLayout(&window);
        view = new ZNCoreView(&window);
        layout->addWidget(view, 1);
        auto *bumper = new QWidget(&window);
        auto *bumperLayout = new QVBoxLayout(bumper);
        toolWell = new QToolBar(bumper);
        toolWell->setOrientation(Qt::Vertical);
        toolWell->setObjectName(QStringLiteral("mToolWell"));
        utilityWell = new QToolBar(bumper);
        utilityWell->setOrientation(Qt::Vertical);
        utilityWell->setObjectName(QStringLiteral("mRightBottomUtilityToolWell"));
        bumperLayout->addWidget(toolWell);
        bumperLayout->addStretch(1);
        bumperLayout->addWidget(utilityWell);
        layout->addWidget(bumper);
        controller = new ZNCoreViewController;
        controller->setView(view);
        tasks->setThreads(2);
        tasks->initialize();
    }
    ~PCTestHost() override
    {
        tasks->shutdown();
        tasks->Release();
        controller->Release();
    }

    QWidget *mainWindow() override { return &window; }
    QWidget *mainPanel() override { return view; }
    ZNCoreViewController *activeViewController() override { return withView ? controller : nullptr; }
    TYLFilmstrip *filmstrip() override { return &strip; }
    ZNBackgroundTaskMgr *backgroundTaskMgr() override { return tasks; }
    void addToolWellButtons(const ToolWellButtons &buttons, const QString &) override
    {
        ++toolGroupsAdded;
        for (const auto &button : buttons)
            toolWell->addWidget(button.first);
    }
    void addUtilityToolButton(QToolButton *button, int area) override
    {
        if (area == kUtilityRightBottom)
            utilityWell->addWidget(button);
    }
    void removeUtilityToolItem(QWidget *item, int area) override
    {
        if (area != kUtilityRightBottom)
            return;
        for (QAction *action : utilityWell->actions()) {
            if (utilityWell->widgetForAction(action) == item)
                utilityWell->removeAction(action);
        }
        item->setParent(nullptr);
    }
    void setPreviewMode(bool on) override { preview = on; }
    bool previewMode() const override { return preview; }
    void setDisplayMode(uint32_t mode, bool) override { displayModeSet = mode; }
    bool isInMainArea(QWidget *widget) const override { return widget && (widget == view || view->isAncestorOf(widget)); }
    void setModuleOverflowContext(ITYLModuleOverflowContext *context) override { overflow = context; }
    void setResetButtonMode(bool resetAll) override { resetAllMode = resetAll; }

    // The module's buttons in the utility well.
    QList<QToolButton *> utilityButtons() const { return utilityWell->findChildren<QToolButton *>(); }

    QWidget window;
    ZNCoreView *view = nullptr;
    QToolBar *toolWell = nullptr;
    QToolBar *utilityWell = nullptr;
    ZNCoreViewController *controller = nullptr;
    PCTestFilmstrip strip;
    bool withView = true;
    bool preview = true;
    uint32_t displayModeSet = 0;
    int toolGroupsAdded = 0;
    ITYLModuleOverflowContext *overflow = nullptr;
    bool resetAllMode = false;
    // Documents load on the task manager's threads, as in the program.
    ZNBackgroundTaskMgr *tasks = new ZNBackgroundTaskMgr;
};
