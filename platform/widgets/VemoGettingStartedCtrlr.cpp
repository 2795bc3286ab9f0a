#include "platform/widgets/VemoGettingStartedCtrlr.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace {

VemoGettingStartedCtrlr::AskHook &askHook()
{
    static VemoGettingStartedCtrlr::AskHook hook;
    return hook;
}

// The widget a tip's name stands for: "parent:child" is a child of a named
// widget, a plain name any widget under the window.
QWidget *findTarget(QWidget *window, const QString &name)
{
    if (!window)
        return nullptr;
    const int colon = name.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return window->objectName() == name ? window : window->findChild<QWidget *>(name);
    QWidget *parent = findTarget(window, name.left(colon));
    return parent ? parent->findChild<QWidget *>(name.mid(colon + 1)) : nullptr;
}

} // namespace

VemoGettingStartedCtrlr::VemoGettingStartedCtrlr(QObject *parent)
    : QObject(parent)
{
}

VemoGettingStartedCtrlr::~VemoGettingStartedCtrlr()
{
    delete mBubble.data();
}

void VemoGettingStartedCtrlr::initialize(const QString &title, QWidget *window)
{
    mTitle = title;
    mWindow = window;
}

void VemoGettingStartedCtrlr::addTips(const std::vector<TipInfo> &tips)
{
    mTips.insert(mTips.end(), tips.begin(), tips.end());
}

bool VemoGettingStartedCtrlr::run()
{
    if (mTips.empty() || !mWindow)
        return false;
    showTip(0);
    return true;
}

void VemoGettingStartedCtrlr::next()
{
    if (mCurrent < 0)
        return;
    if (mCurrent + 1 >= int(mTips.size())) {
        stop();
        return;
    }
    showTip(mCurrent + 1);
}

void VemoGettingStartedCtrlr::stop()
{
    mCurrent = -1;
    delete mBubble.data();
}

void VemoGettingStartedCtrlr::setAskHook(AskHook hook)
{
    askHook() = std::move(hook);
}

bool VemoGettingStartedCtrlr::askShowModuleTips(const QString &moduleName)
{
    return askHook() ? askHook()(moduleName) : false;
}

void VemoGettingStartedCtrlr::showTip(int index)
{
    mCurrent = index;
    TipInfo &tip = mTips[size_t(index)];
    QStringList names = tip.objectNames;
    emit aboutToEnterTip(names);
    if (mCurrent != index)
        return;   // stopped while the module prepared the widgets

    if (!mBubble) {
        auto *bubble = new QWidget(mWindow, Qt::ToolTip);
        bubble->setObjectName(QStringLiteral("VemoGettingStartedBubble"));
        auto *layout = new QVBoxLayout(bubble);
        auto *heading = new QLabel(bubble);
        heading->setObjectName(QStringLiteral("tipTitle"));
        auto *text = new QLabel(bubble);
        text->setObjectName(QStringLiteral("tipText"));
        text->setWordWrap(true);
        auto *nextButton = new QPushButton(tr("Next"), bubble);
        connect(nextButton, &QPushButton::clicked, this, &VemoGettingStartedCtrlr::next);
        layout->addWidget(heading);
        layout->addWidget(text);
        layout->addWidget(nextButton);
        mBubble = bubble;
    }
    mBubble->findChild<QLabel *>(QStringLiteral("tipTitle"))->setText(tip.title);
    mBubble->findChild<QLabel *>(QStringLiteral("tipText"))->setText(tip.text);
    QWidget *target = nullptr;
    for (const QString &name : names) {
        if ((target = findTarget(mWindow, name)))
            break;
    }
    const QPoint at = target ? target->mapToGlobal(QPoint(0, target->height()))
                             : mWindow->mapToGlobal(mWindow->rect().center());
    mBubble->adjustSize();
    mBubble->move(at);
    mBubble->show();
}
