#pragma once

// The tool well of one module page of the main window: the vertical
// toolbar of tool buttons, the stack of tool options bars above the preview
// and the stack of tool-group widgets beside the well. Modules add and
// remove their tool buttons through the main window, which forwards them
// here; a click on a tool button shows that tool's options bar and its
// group widget (the group stack is hidden when a tool has none).
//
// A tool is known by the class of its button (the widget library's tool
// button classes); buttons of other classes are tools without id.

#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>

#include <cstdint>
#include <memory>
#include <vector>

class QAbstractButton;
class QAction;
class QStackedWidget;
class QToolBar;
class QWidget;

// A four-character tool code ("P2tr") as its number.
constexpr uint32_t elToolCode(const char (&code)[5])
{
    return uint32_t(uint8_t(code[0])) << 24 | uint32_t(uint8_t(code[1])) << 16 | uint32_t(uint8_t(code[2])) << 8
           | uint32_t(uint8_t(code[3]));
}

class ELToolViewCtrlr : public QObject
{
    Q_OBJECT
public:
    static constexpr uint32_t kToolNone = elToolCode("PTun");

    // What the controller knows of a tool from its button's class.
    struct ToolInfo
    {
        QString displayName; // translated; empty for an unknown class
        int uiId = 0;        // the tool's id among the tool-group widgets
        uint32_t toolId = kToolNone;
        bool firstFlag = true;
        bool secondFlag = false;
    };
    static ToolInfo toolInfoForButton(const QAbstractButton *button);

    // mainWindow becomes the parent. The stacks belong to the same module
    // page as the tool well.
    ELToolViewCtrlr(QObject *mainWindow, QToolBar *toolWell, QStackedWidget *nestedToolsStack,
                    QStackedWidget *toolOptionsStack);
    ~ELToolViewCtrlr() override;

    // Adds the button to toolbar (the tool well when null) and its options
    // bar to the options stack; clicking it shows the options bar, and the
    // group widget (added to the group stack) or no group widget.
    void addToolButton(QAbstractButton *button, QWidget *optionsWidget, QToolBar *toolbar = nullptr,
                       QWidget *groupWidget = nullptr);
    // Undoes addToolButton; the widgets are not deleted.
    void removeToolButton(QAbstractButton *button, QWidget *optionsWidget, QToolBar *toolbar = nullptr);

    // Checks the first tool of that id and shows its options bar.
    void selectToolById(uint32_t toolId);
    // silently: the click signals the check may cause switch no options bar.
    void setButtonChecked(QAbstractButton *button, bool silently);
    void clickToolById(uint32_t toolId);

    QToolBar *toolWell() const;
    QStackedWidget *nestedToolsStack() const;
    QStackedWidget *toolOptionsStack() const;
    int toolCount() const { return int(mEntries.size()); }

public slots:
    // Makes the widget the current options bar, or refreshes it (its
    // updateControls) when it is current already. Not when the previous
    // check was silent; that suppression lasts for one call.
    void setCurrentToolOptions(QObject *object);
    // Shows the widget in the group stack; no widget hides the stack.
    void setNestedTools(QObject *object);

private:
    struct Entry
    {
        QPointer<QAbstractButton> button;
        QPointer<QWidget> optionsWidget;
        QPointer<QToolBar> toolbar;
        QAction *action = nullptr;
        ToolInfo info;
        QList<QMetaObject::Connection> connections;
    };
    Entry *entryForId(uint32_t toolId) const;

    QPointer<QToolBar> mToolWell;
    QPointer<QStackedWidget> mNestedToolsStack;
    QPointer<QStackedWidget> mToolOptionsStack;
    std::vector<std::unique_ptr<Entry>> mEntries;
    bool mSuppressNextOptionsSwitch = false;
};
