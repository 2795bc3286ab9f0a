#include "app/modules/ELModuleOverflowControl.h"

#include "app/modules/ELOverflowMenu.h"
#include "app/modules/ELPlugin.h"
#include "app/modules/ELPluginMgr.h"
#include "app/shell/ELHostConfig.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/tyl/ITYLModuleOverflowContext.h"

#include <QtGui/QAction>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

namespace {

// The groups of entries that separators stand between.
enum Group { kPersonas, kResize, kMerge, kOutput, kGroupCount };

Group groupOf(int commandID)
{
    if (commandID <= ELModuleOverflowControl::kCommandEffects)
        return kPersonas;
    if (commandID <= ELModuleOverflowControl::kCommandMergeToTimeLapse)
        return kMerge;
    if (commandID <= ELModuleOverflowControl::kCommandRestore)
        return kResize;
    return kOutput;
}

} // namespace

ELModuleOverflowControl::ELModuleOverflowControl(QToolButton *button, QObject *parent)
    : QObject(parent)
    , mButton(button)
{
    auto *menu = new ELOverflowMenu(button);
    mMenu = menu;
    connect(menu, &QMenu::aboutToShow, this, &ELModuleOverflowControl::onValidateModuleOverflowMenu);

    addModuleCommand(menu, tr("Develop"), kCommandDevelop, ZNNDService::kZNTYLPluginIDProcess,
                     ZNNDService::kZNTYLPluginIDDevelop);
    addModuleCommand(menu, tr("Local Adjustments"), kCommandLocalAdjustments, ZNNDService::kZNTYLPluginIDProcess,
                     ZNNDService::kZNTYLPluginIDLocalAdjustments);
    addModuleCommand(menu, tr("Nimbra"), kCommandReplaceSky, ZNNDService::kZNTYLPluginIDProcess,
                     ZNNDService::kZNTYLPluginIDReplaceSky);
    addModuleCommand(menu, tr("Facetta"), kCommandPortrait, ZNNDService::kZNTYLPluginIDProcess,
                     ZNNDService::kZNTYLPluginIDExactoPortrait);
    addModuleCommand(menu, tr("Effects"), kCommandEffects, ZNNDService::kZNTYLPluginIDProcess,
                     ZNNDService::kZNTYLPluginIDExactoEffects);
    mPersonaSeparator = menu->addSeparator();

    addModuleCommand(menu, tr("Mendara"), kCommandRestore, ZNNDService::kZNTYLPluginIDResize,
                     ZNNDService::kZNTYLPluginIDRestore);
    addModuleCommand(menu, tr("Scalora"), kCommandResize, ZNNDService::kZNTYLPluginIDResize,
                     ZNNDService::kZNTYLPluginIDResize);
    mResizeSeparator = menu->addSeparator();

    addCommand(menu, tr("Merge to Layers"), kCommandMergeToLayers);
    addCommand(menu, tr("Merge to HDR"), kCommandMergeToHDR);
    addCommand(menu, tr("Merge to Panorama"), kCommandMergeToPanorama);
    addCommand(menu, tr("Merge to Focus Stack"), kCommandMergeToFocusStack);
    addCommand(menu, tr("Merge to Time-Lapse"), kCommandMergeToTimeLapse);
    mMergeSeparator = menu->addSeparator();

    addCommand(menu, tr("Export"), kCommandExport);
    addCommand(menu, tr("Print"), kCommandPrint);

    // The main window fills the submenu each time it is about to show.
    if (ELHostConfig::sharedInstance()->isSuiteOrEditingToolProduct())
        mShareMenu = menu->addMenu(tr("Share"));

    if (button)
        button->setMenu(menu);
}

ELModuleOverflowControl::~ELModuleOverflowControl()
{
    if (mButton && mButton->menu() == mMenu)
        mButton->setMenu(nullptr);
    delete mMenu.data();
}

QMenu *ELModuleOverflowControl::menu() const
{
    return mMenu;
}

void ELModuleOverflowControl::setContext(ITYLModuleOverflowContext *context)
{
    mContext = context;
    onValidateModuleOverflowMenu();
}

void ELModuleOverflowControl::setShareEnabled(bool enabled)
{
    if (mShareMenu)
        mShareMenu->setEnabled(enabled);
}

void ELModuleOverflowControl::addModuleCommand(QMenu *menu, const QString &text, int commandID, const char *pluginID,
                                               const char *personalityID)
{
    // An edition without that module button gets no entry rather than one
    // that does nothing.
    std::function<void()> command = getModuleCommand(pluginID, personalityID);
    if (!command)
        return;
    auto *action = new QAction(text, menu);
    action->setData(commandID);
    connect(action, &QAction::triggered, this, command);
    menu->addAction(action);
    mCommands.insert(commandID, action);
}

void ELModuleOverflowControl::addCommand(QMenu *menu, const QString &text, int commandID)
{
    auto *action = new QAction(text, menu);
    action->setData(commandID);
    connect(action, &QAction::triggered, this, &ELModuleOverflowControl::onActionTriggered);
    menu->addAction(action);
    mCommands.insert(commandID, action);
}

std::function<void()> ELModuleOverflowControl::getModuleCommand(const std::string &pluginID,
                                                                const std::string &personalityID) const
{
    const ELPlugin *plugin = ELPluginMgr::sharedInstance()->pluginWithID(pluginID);
    if (!plugin)
        return {};
    for (const ELPlugin::ModuleButton &entry : plugin->moduleButtons()) {
        if (entry.button && entry.pluginID == pluginID && entry.personalityID == personalityID) {
            // The toolbar owns the button; a button gone since makes the
            // entry do nothing.
            QPointer<QAbstractButton> button = entry.button;
            return [button] {
                if (button)
                    button->click();
            };
        }
    }
    return {};
}

void ELModuleOverflowControl::onActionTriggered()
{
    auto *action = qobject_cast<QAction *>(sender());
    if (!action || !mContext)
        return;
    mContext->runCommand(action->data().toInt());
}

void ELModuleOverflowControl::onValidateModuleOverflowMenu()
{
    ITYLModuleOverflowContext::CommandStates states;
    for (auto it = mCommands.cbegin(); it != mCommands.cend(); ++it)
        states.insert(it.key(), {false, false});
    if (mContext)
        mContext->validateCommands(states);

    bool groupVisible[kGroupCount] = {};
    int visibleCount = 0;
    for (auto it = mCommands.cbegin(); it != mCommands.cend(); ++it) {
        const auto [enabled, visible] = states.value(it.key(), {false, false});
        it.value()->setVisible(visible);
        it.value()->setEnabled(enabled);
        if (visible) {
            ++visibleCount;
            groupVisible[groupOf(it.key())] = true;
        }
    }
    if (mShareMenu)
        groupVisible[kOutput] = true;

    const bool personas = groupVisible[kPersonas];
    const bool resize = groupVisible[kResize];
    const bool merge = groupVisible[kMerge];
    const bool output = groupVisible[kOutput];
    mPersonaSeparator->setVisible(personas && (resize || merge || output));
    mResizeSeparator->setVisible(resize && (merge || output));
    mMergeSeparator->setVisible(merge && output);

    setButtonVisible(visibleCount > 0);
}

void ELModuleOverflowControl::setButtonVisible(bool visible)
{
    if (!mButton)
        return;
    // A button placed on a toolbar is shown and hidden through its toolbar
    // action; the widget's own visibility would be overridden.
    if (auto *toolbar = qobject_cast<QToolBar *>(mButton->parentWidget())) {
        for (QAction *action : toolbar->actions()) {
            if (toolbar->widgetForAction(action) == mButton) {
                action->setVisible(visible);
                return;
            }
        }
    }
    mButton->setVisible(visible);
}
