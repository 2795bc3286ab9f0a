#include "edit/toolwell/ELToolViewCtrlr.h"

#include <QtCore/QMetaMethod>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QWidgetAction>

#include <algorithm>

namespace {

struct ToolRow
{
    const char *buttonClasses[2];
    const char *displayName;
    int uiId;
    char toolId[5];
    bool firstFlag;
    bool secondFlag;
};

// Tested in this order; a button counts as the first class it inherits.
const ToolRow kToolRows[] = {
    {{"VemoMoveToolButton", nullptr}, QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Transform Tool"), 2, "P2tr", false, false},
    {{"VemoCropToolButton", nullptr}, QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Crop Tool"), 1, "P2cr", false, true},
    {{"VemoMaskingBrushToolButton", "VemoAdjustmentBrushToolButton"},
     QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Masking Brush"), 4, "PTm2", true, false},
    {{"VemoMaskingBugLinearToolButton", "VemoAdjustableGradientToolButton"},
     QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Linear Gradient Mask"), 5, "PTb2", true, false},
    {{"VemoMaskingBugRadialToolButton", nullptr}, QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Radial Gradient Mask"), 22,
     "PTb3", true, false},
    {{"VemoRefineBrushToolButton", nullptr}, QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Refine Brush"), 10, "P2rf", true,
     false},
    {{"VemoChiselBrushToolButton", nullptr}, QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Chisel Brush"), 11, "P2ch", true,
     false},
    {{"VemoBlurBrushToolButton", nullptr}, QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Blur Brush"), 12, "P2bb", true, false},
    {{"VemoExactoEraserToolButton", nullptr}, QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Exacto Eraser"), 14, "P2pe", true,
     false},
    {{"VemoGenerativeEraserToolButton", nullptr}, QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Generative Eraser"), 15,
     "P2ge", true, false},
    {{"VemoRetouchToolButton", nullptr}, QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Retouch Brush"), 16, "P2bl", true,
     false},
    {{"VemoCloneStampToolButton", nullptr}, QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Clone Stamp"), 17, "P2cs", false,
     false},
    {{"VemoHealingBrushToolButton", nullptr}, QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Healing Brush"), 13, "P2he", false,
     false},
    {{"VemoPanToolButton", nullptr}, QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Pan and Zoom"), 3, "P2pa", true, true},
    {{"VemoAIQuickMaskToolButton", nullptr}, QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Quick Maskwise Brush"), 6, "AIqm",
     true, false},
    {{"VemoSegmentAnythingMaskToolButton", nullptr}, QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Quick Maskwise Brush"), 21,
     "SAqm", true, false},
    {{"VemoQuickMaskToolButton", nullptr}, QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Quick Mask Brush"), 7, "PTq2", true,
     false},
    {{"VemoLiquifyToolButton", nullptr}, QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Liquify Push Brush"), 18, "PTlq", true,
     false},
    {{"VemoLiquifyBloatToolButton", nullptr}, QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Liquify Bloat Brush"), 19, "PTlq",
     true, false},
    {{"VemoLiquifyPinchToolButton", nullptr}, QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Liquify Pinch Brush"), 20, "PTlq",
     true, false},
    {{"VemoLineMaskToolButton", nullptr}, QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Line Mask"), 8, "P2lm", true, false},
    {{"VemoExactoBrushToolButton", nullptr}, QT_TRANSLATE_NOOP("ELToolViewCtrlr", "Exacto Brush"), 9, "PTun", true,
     false},
};

// Holds a tool button in a toolbar without owning it: a plain widget action
// deletes its widget when it goes, but a removed tool button goes back to
// the module that made it.
class ToolButtonAction : public QWidgetAction
{
public:
    ToolButtonAction(QAbstractButton *button, QObject *parent)
        : QWidgetAction(parent), mButton(button)
    {
    }

protected:
    QWidget *createWidget(QWidget *parent) override
    {
        if (!mButton)
            return nullptr;
        mButton->setParent(parent);
        return mButton;
    }
    void deleteWidget(QWidget *widget) override
    {
        widget->hide();
        widget->setParent(nullptr);
    }

private:
    QPointer<QAbstractButton> mButton;
};

} // namespace

ELToolViewCtrlr::ToolInfo ELToolViewCtrlr::toolInfoForButton(const QAbstractButton *button)
{
    ToolInfo info;
    if (!button)
        return info;
    for (const ToolRow &row : kToolRows) {
        for (const char *className : row.buttonClasses) {
            if (className && button->inherits(className)) {
                info.displayName = tr(row.displayName);
                info.uiId = row.uiId;
                info.toolId = elToolCode(row.toolId);
                info.firstFlag = row.firstFlag;
                info.secondFlag = row.secondFlag;
                return info;
            }
        }
    }
    return info;
}

ELToolViewCtrlr::ELToolViewCtrlr(QObject *mainWindow, QToolBar *toolWell, QStackedWidget *nestedToolsStack,
                                 QStackedWidget *toolOptionsStack)
    : QObject(mainWindow)
    , mToolWell(toolWell)
    , mNestedToolsStack(nestedToolsStack)
    , mToolOptionsStack(toolOptionsStack)
{
}

QToolBar *ELToolViewCtrlr::toolWell() const
{
    return mToolWell;
}

QStackedWidget *ELToolViewCtrlr::nestedToolsStack() const
{
    return mNestedToolsStack;
}

QStackedWidget *ELToolViewCtrlr::toolOptionsStack() const
{
    return mToolOptionsStack;
}

ELToolViewCtrlr::~ELToolViewCtrlr()
{
    for (const auto &entry : mEntries) {
        for (const QMetaObject::Connection &connection : std::as_const(entry->connections))
            disconnect(connection);
    }
}

void ELToolViewCtrlr::addToolButton(QAbstractButton *button, QWidget *optionsWidget, QToolBar *toolbar,
                                    QWidget *groupWidget)
{
    if (!button)
        return;
    auto entry = std::make_unique<Entry>();
    entry->button = button;
    entry->optionsWidget = optionsWidget;
    entry->info = toolInfoForButton(button);
    entry->toolbar = toolbar ? toolbar : mToolWell.data();
    if (entry->toolbar) {
        entry->action = new ToolButtonAction(button, entry->toolbar);
        entry->toolbar->addAction(entry->action);
    }

    QPointer<QWidget> options(optionsWidget);
    entry->connections.append(connect(button, &QAbstractButton::clicked, this, [this, options] {
        setCurrentToolOptions(options.data());
    }));
    if (optionsWidget && mToolOptionsStack && mToolOptionsStack->indexOf(optionsWidget) < 0)
        mToolOptionsStack->addWidget(optionsWidget);

    QPointer<QWidget> group(groupWidget);
    if (groupWidget && mNestedToolsStack && mNestedToolsStack->indexOf(groupWidget) < 0)
        mNestedToolsStack->addWidget(groupWidget);
    // A tool without a group widget folds every group away.
    entry->connections.append(
        connect(button, &QAbstractButton::clicked, this, [this, group] { setNestedTools(group.data()); }));
    mEntries.push_back(std::move(entry));
}

void ELToolViewCtrlr::removeToolButton(QAbstractButton *button, QWidget *optionsWidget, QToolBar *toolbar)
{
    auto found = std::find_if(mEntries.begin(), mEntries.end(),
                              [button](const auto &entry) { return entry->button == button; });
    if (found == mEntries.end())
        return;
    std::unique_ptr<Entry> entry = std::move(*found);
    mEntries.erase(found);
    for (const QMetaObject::Connection &connection : std::as_const(entry->connections))
        disconnect(connection);
    if (optionsWidget && mToolOptionsStack)
        mToolOptionsStack->removeWidget(optionsWidget);
    QToolBar *bar = toolbar ? toolbar : entry->toolbar.data();
    if (bar && entry->action)
        bar->removeAction(entry->action);
    delete entry->action;
}

ELToolViewCtrlr::Entry *ELToolViewCtrlr::entryForId(uint32_t toolId) const
{
    for (const auto &entry : mEntries) {
        if (entry->info.toolId == toolId && entry->button)
            return entry.get();
    }
    return nullptr;
}

void ELToolViewCtrlr::setCurrentToolOptions(QObject *object)
{
    const bool suppressed = mSuppressNextOptionsSwitch;
    mSuppressNextOptionsSwitch = false;
    auto *widget = qobject_cast<QWidget *>(object);
    if (suppressed || !widget || !mToolOptionsStack)
        return;
    if (mToolOptionsStack->currentWidget() != widget) {
        mToolOptionsStack->setCurrentWidget(widget);
        return;
    }
    // An options bar shown again brings its controls up to date.
    if (widget->metaObject()->indexOfMethod("updateControls()") >= 0)
        QMetaObject::invokeMethod(widget, "updateControls");
}

void ELToolViewCtrlr::setNestedTools(QObject *object)
{
    if (!mNestedToolsStack)
        return;
    auto *widget = qobject_cast<QWidget *>(object);
    if (widget)
        mNestedToolsStack->setCurrentWidget(widget);
    mNestedToolsStack->setVisible(widget != nullptr);
}

void ELToolViewCtrlr::selectToolById(uint32_t toolId)
{
    Entry *entry = entryForId(toolId);
    if (!entry)
        return;
    entry->button->setChecked(true);
    setCurrentToolOptions(entry->optionsWidget.data());
}

void ELToolViewCtrlr::setButtonChecked(QAbstractButton *button, bool silently)
{
    if (!button)
        return;
    if (!silently) {
        button->setChecked(true);
        return;
    }
    const bool wasBlocked = mToolWell ? mToolWell->blockSignals(true) : false;
    mSuppressNextOptionsSwitch = true;
    button->setChecked(true);
    if (mToolWell)
        mToolWell->blockSignals(wasBlocked);
}

void ELToolViewCtrlr::clickToolById(uint32_t toolId)
{
    if (Entry *entry = entryForId(toolId))
        entry->button->click();
}
