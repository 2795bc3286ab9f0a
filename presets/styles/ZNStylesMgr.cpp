#include "presets/styles/ZNStylesMgr.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/NaturalStringCompare.h"
#include "platform/qtcore/services/IZNStyleMgrDelegate.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/qtcore/services/ZNStyleMgrSetupInfo.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>

#include <algorithm>

// The settings service keeps no style presets yet: a category lists no
// styles, so menus offer only the commands, and the operations that would
// store a style answer 1025 (not offered).

namespace {

constexpr int kNotOffered = 1025;

int logged(int code, int line)
{
    if (code != 0 && code != 1007)
        ZNLogEvent(code, __FILE__, line);
    return code;
}

// Built-in styles come before user styles; names compare in natural order
// without regard to case.
bool styleLess(const ZNStyleEntry &a, const ZNStyleEntry &b)
{
    if (a.user != b.user)
        return a.user < b.user;
    return NaturalStringCompare(a.name, b.name) < 0;
}

} // namespace

const char *const ZNStylesMgr::kUpdateStyleCommand = "update_style_menu_command";
const char *const ZNStylesMgr::kSaveStyleCommand = "save_style_menu_command";
const char *const ZNStylesMgr::kDeleteStyleCommand = "delete_style_menu_command";

ZNStylesMgr::ZNStylesMgr() = default;

ZNStylesMgr::~ZNStylesMgr()
{
    if (mService)
        mService->Release();
}

int ZNStylesMgr::setup(IZNStyleMgrDelegate *delegate, const ZNStyleMgrSetupInfo &info)
{
    mCategoryID = info.categoryID;
    mCategoryName = info.categoryName;
    mPluginID = info.pluginID;
    mShowUpdate = info.showUpdate;
    mShowSave = info.showSave;
    mShowDelete = info.showDelete;
    mDelegate = delegate;
    if (mCategoryName.isEmpty() || mCategoryID.isEmpty())
        return logged(1005, __LINE__);
    if (!mService)
        mService = ZNNDService::sharedInstanceAddRef();
    refreshStyleState();
    return 0;
}

int ZNStylesMgr::collectStyles(QList<ZNStyleEntry> &styles)
{
    styles.clear();
    return 0;
}

void ZNStylesMgr::insertSorted(QList<ZNStyleEntry> &styles, const ZNStyleEntry &entry)
{
    const auto at = std::lower_bound(styles.begin(), styles.end(), entry, styleLess);
    styles.insert(at, entry);
}

int ZNStylesMgr::fillStyleMenu(QMenu *menu)
{
    if (!menu)
        return logged(1026, __LINE__);
    const QString current = mDelegate ? mDelegate->currentStyleID() : QString();
    menu->clear();
    QList<ZNStyleEntry> styles;
    if (const int result = collectStyles(styles))
        return logged(result, __LINE__);

    bool updateEnabled = false;
    bool hasUserStyles = false;
    // User styles first, then the built-in ones, each group closed by a
    // separator when it listed anything.
    for (int user : {1, 0}) {
        bool any = false;
        for (const ZNStyleEntry &style : std::as_const(styles)) {
            if (style.user != user)
                continue;
            const bool isCurrent = style.uuid == current;
            const QString mark = isCurrent && mModified ? QStringLiteral("*") : QString();
            QAction *action = menu->addAction(tr("%1%2").arg(style.name, mark));
            action->setCheckable(true);
            action->setEnabled(true);
            action->setData(style.uuid);
            action->setChecked(isCurrent);
            if (user && isCurrent && mModified)
                updateEnabled = true;
            any = true;
        }
        if (any)
            menu->addSeparator();
        if (user)
            hasUserStyles = any;
    }

    auto addCommand = [menu](const QString &text, const char *command, bool enabled) {
        QAction *action = menu->addAction(text);
        action->setData(QString::fromLatin1(command));
        action->setCheckable(true);
        action->setChecked(false);
        action->setEnabled(enabled);
    };
    if (mShowUpdate)
        addCommand(tr("Update Style With Current Settings"), kUpdateStyleCommand, updateEnabled);
    if (mShowSave)
        addCommand(tr("Save New Style..."), kSaveStyleCommand, true);
    if (mShowDelete)
        addCommand(tr("Delete a Style..."), kDeleteStyleCommand, hasUserStyles);
    return 0;
}

bool ZNStylesMgr::isSaveStyleCommand(const QString &command) const
{
    return command == QLatin1String(kSaveStyleCommand);
}

bool ZNStylesMgr::isDeleteStyleCommand(const QString &command) const
{
    return command == QLatin1String(kDeleteStyleCommand);
}

bool ZNStylesMgr::isUpdateStyleCommand(const QString &command) const
{
    return command == QLatin1String(kUpdateStyleCommand);
}

int ZNStylesMgr::doSaveStyle()
{
    return logged(kNotOffered, __LINE__);
}

int ZNStylesMgr::doDeleteStyle()
{
    return logged(kNotOffered, __LINE__);
}

int ZNStylesMgr::doUpdateStyle()
{
    // Only the current style can be updated, and only one that is stored.
    if (!mDelegate || mDelegate->currentStyleID().isEmpty())
        return 0;
    ZNNDPresetWrapper *style = styleCopy(mDelegate->currentStyleID());
    if (!style)
        return 0;
    return logged(kNotOffered, __LINE__);
}

int ZNStylesMgr::saveStyle(ZNNDPresetWrapper *preset, bool flag)
{
    Q_UNUSED(preset);
    Q_UNUSED(flag);
    return logged(kNotOffered, __LINE__);
}

void ZNStylesMgr::refreshStyleState()
{
    mModified = false;
    if (!mDelegate)
        return;
    const QString current = mDelegate->currentStyleID();
    if (current.isEmpty() || !styleCopy(current))
        return;
    // A stored style would be compared with the client's settings here and
    // its name reported with the modified flag.
}

ZNNDPresetWrapper *ZNStylesMgr::styleCopy(const QString &uuid)
{
    Q_UNUSED(uuid);
    return nullptr;
}

ZNNDPresetWrapper *ZNStylesMgr::createStyle(const QString &name, CFDataRef data)
{
    Q_UNUSED(name);
    Q_UNUSED(data);
    return nullptr;
}

int ZNStylesMgr::createFactoryStyle(const QString &name, const QString &uuid, CFDataRef data,
                                    ZNNDPresetWrapper *&preset)
{
    preset = nullptr;
    if (name.isEmpty() || uuid.isEmpty() || !data)
        return logged(1006, __LINE__);
    return logged(kNotOffered, __LINE__);
}

bool ZNStylesMgr::hasStyleNamed(const QString &name)
{
    Q_UNUSED(name);
    return false;
}
