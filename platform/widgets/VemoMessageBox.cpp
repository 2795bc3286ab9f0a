#include "platform/widgets/VemoMessageBox.h"

#include "platform/core/ZNLog.h"

#include <QtCore/QMutex>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

namespace {

QMutex gResponderMutex;
VemoMessageBox::Responder gResponder;

VemoMessageBoxRequest::Kind kindForIcon(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Information:
        return VemoMessageBoxRequest::Information;
    case QMessageBox::Question:
        return VemoMessageBoxRequest::Question;
    case QMessageBox::Warning:
        return VemoMessageBoxRequest::Warning;
    case QMessageBox::Critical:
        return VemoMessageBoxRequest::Critical;
    default:
        return VemoMessageBoxRequest::Message;
    }
}

} // namespace

VemoMessageBox::VemoMessageBox(const QString &title, const QString &text, StandardButtons buttons,
                               QWidget *parent, bool showDontShowAgain)
    : QMessageBox(QMessageBox::NoIcon, title, text, buttons, parent)
{
    if (showDontShowAgain) {
        mDontShowAgain = new QCheckBox(tr("Don't show this message again"));
        setCheckBox(mDontShowAgain);
    }
}

VemoMessageBox::VemoMessageBox(const QString &title, const QString &text, const QString &informativeText,
                               StandardButtons buttons, QWidget *parent, bool showDontShowAgain)
    : VemoMessageBox(title, text, buttons, parent, showDontShowAgain)
{
    setInformativeText(informativeText);
}

VemoMessageBox::~VemoMessageBox() = default;

void VemoMessageBox::addButton(QAbstractButton *button, ButtonRole role)
{
    QMessageBox::addButton(button, role);
    if (button && !mCustomButtons.contains(button))
        mCustomButtons.append(button);
}

QPushButton *VemoMessageBox::addButton(const QString &text, ButtonRole role)
{
    QPushButton *button = QMessageBox::addButton(text, role);
    if (button)
        mCustomButtons.append(button);
    return button;
}

QPushButton *VemoMessageBox::addButton(StandardButton button)
{
    return QMessageBox::addButton(button);
}

QPushButton *VemoMessageBox::addButton(const QString &text, ButtonRole role, bool autoDefault)
{
    QPushButton *button = addButton(text, role);
    if (button)
        button->setAutoDefault(autoDefault);
    return button;
}

bool VemoMessageBox::isDontShowMeThisAgainChecked() const
{
    return mDontShowAgain && mDontShowAgain->isChecked();
}

void VemoMessageBox::setDontShowMeThisAgainChecked(bool checked)
{
    if (mDontShowAgain)
        mDontShowAgain->setChecked(checked);
}

// Custom buttons still in the box, in the order added. Check boxes that
// callers put into the button row (with their signals blocked, so that
// ticking them does not close the box) are not answers and are left out.
QList<QAbstractButton *> VemoMessageBox::customButtonList() const
{
    QList<QAbstractButton *> result;
    const QList<QAbstractButton *> present = buttons();
    for (const QPointer<QAbstractButton> &button : mCustomButtons) {
        if (button && present.contains(button.data()) && !qobject_cast<QCheckBox *>(button.data()))
            result.append(button.data());
    }
    return result;
}

QCheckBox *VemoMessageBox::answerCheckBox() const
{
    if (QCheckBox *box = checkBox())
        return box;
    for (QAbstractButton *button : buttons()) {
        if (auto *box = qobject_cast<QCheckBox *>(button))
            return box;
    }
    return nullptr;
}

VemoMessageBoxRequest VemoMessageBox::describe() const
{
    VemoMessageBoxRequest request;
    request.kind = kindForIcon(icon());
    request.title = windowTitle();
    request.text = text();
    request.informativeText = informativeText();
    request.standardButtons = int(standardButtons());

    const QList<QAbstractButton *> custom = customButtonList();
    auto answerOf = [&](QAbstractButton *button) -> int {
        const int index = int(custom.indexOf(button));
        if (index >= 0)
            return VemoMessageBoxRequest::customButtonAnswer(index);
        return int(standardButton(button));
    };
    for (QAbstractButton *button : custom)
        request.customButtons.append(button->text());
    for (QAbstractButton *button : buttons()) {
        if (qobject_cast<QCheckBox *>(button))
            continue;
        request.buttons.append({answerOf(button), button->text(), int(buttonRole(button))});
    }
    if (QPushButton *def = defaultButton())
        request.defaultButton = answerOf(def);
    if (QCheckBox *box = answerCheckBox()) {
        request.checkBoxText = box->text();
        request.checkBoxChecked = box->isChecked();
    }
    return request;
}

bool VemoMessageBox::answersWithoutDialog()
{
    {
        QMutexLocker lock(&gResponderMutex);
        if (gResponder)
            return true;
    }
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return true;
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("offscreen") || platform == QLatin1String("minimal");
}

void VemoMessageBox::setTestResponder(Responder responder)
{
    QMutexLocker lock(&gResponderMutex);
    gResponder = std::move(responder);
}

bool VemoMessageBox::hasTestResponder()
{
    QMutexLocker lock(&gResponderMutex);
    return bool(gResponder);
}

int VemoMessageBox::answerWithoutDialog()
{
    VemoMessageBoxRequest request = describe();
    Responder responder;
    {
        QMutexLocker lock(&gResponderMutex);
        responder = gResponder;
    }

    const QList<QAbstractButton *> custom = customButtonList();
    QAbstractButton *chosen = nullptr;
    if (responder) {
        const int answer = responder(request);
        if (answer >= VemoMessageBoxRequest::kCustomButtonBase) {
            const int index = answer - VemoMessageBoxRequest::kCustomButtonBase;
            if (index < custom.size())
                chosen = custom.at(index);
        } else if (answer != NoButton) {
            chosen = button(StandardButton(answer));
        }
    } else {
        // Nobody can answer: take what pressing Enter would, else what
        // closing the box would, else the only (or first) button.
        chosen = defaultButton();
        if (!chosen)
            chosen = escapeButton();
        for (StandardButton safe : {Cancel, No, Abort, Close}) {
            if (!chosen)
                chosen = button(safe);
        }
        for (QAbstractButton *b : custom) {
            if (!chosen && (buttonRole(b) == RejectRole || buttonRole(b) == NoRole))
                chosen = b;
        }
        if (!chosen) {
            for (QAbstractButton *b : buttons()) {
                if (!qobject_cast<QCheckBox *>(b)) {
                    chosen = b;
                    break;
                }
            }
        }
        ZNLogUTF8("Message box answered without a display: \"%s\": %s%s%s -> %s\n",
                  request.title.toUtf8().constData(), request.text.toUtf8().constData(),
                  request.informativeText.isEmpty() ? "" : " ",
                  request.informativeText.toUtf8().constData(),
                  chosen ? chosen->text().toUtf8().constData() : "(none)");
    }

    if (QCheckBox *box = answerCheckBox())
        box->setChecked(request.checkBoxChecked);

    // Clicking goes through QMessageBox's own handling, so clickedButton()
    // and the finished signals are what a real click would give.
    if (chosen)
        chosen->click();
    if (!chosen || clickedButton() != chosen)
        return -1;
    const int index = int(custom.indexOf(chosen));
    return index >= 0 ? index : int(standardButton(chosen));
}

int VemoMessageBox::exec()
{
    if (answersWithoutDialog())
        return answerWithoutDialog();
    return QMessageBox::exec();
}

QMessageBox::StandardButton VemoMessageBox::ask(Icon icon, QWidget *parent, const QString &title,
                                                const QString &text, StandardButtons buttons,
                                                StandardButton defaultButton)
{
    VemoMessageBox box(title, text, buttons, parent);
    box.setIcon(icon);
    if (defaultButton != NoButton)
        box.setDefaultButton(defaultButton);
    box.exec();
    return box.standardButton(box.clickedButton());
}

QMessageBox::StandardButton VemoMessageBox::critical(QWidget *parent, const QString &title, const QString &text,
                                                     StandardButtons buttons, StandardButton defaultButton)
{
    return ask(Critical, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton VemoMessageBox::warning(QWidget *parent, const QString &title, const QString &text,
                                                    StandardButtons buttons, StandardButton defaultButton)
{
    return ask(Warning, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton VemoMessageBox::question(QWidget *parent, const QString &title, const QString &text,
                                                     StandardButtons buttons, StandardButton defaultButton)
{
    return ask(Question, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton VemoMessageBox::information(QWidget *parent, const QString &title,
                                                        const QString &text, StandardButtons buttons,
                                                        StandardButton defaultButton)
{
    return ask(Information, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton VemoMessageBox::questionWithDontShowAgain(QWidget *parent, const QString &title,
                                                                      const QString &text, bool &dontShowAgain,
                                                                      StandardButtons buttons,
                                                                      StandardButton defaultButton)
{
    VemoMessageBox box(title, text, buttons, parent, true);
    box.setIcon(Question);
    if (defaultButton != NoButton)
        box.setDefaultButton(defaultButton);
    box.setDontShowMeThisAgainChecked(dontShowAgain);
    box.exec();
    dontShowAgain = box.isDontShowMeThisAgainChecked();
    return box.standardButton(box.clickedButton());
}

int VemoMessageBox::custom(QWidget *parent, Icon icon, const QString &title, const QString &text,
                           const QStringList &buttonTexts, int defaultIndex, int escapeIndex)
{
    VemoMessageBox box(title, text, NoButton, parent);
    box.setIcon(icon);
    QList<QPushButton *> added;
    for (int i = 0; i < buttonTexts.size(); ++i)
        added.append(box.addButton(buttonTexts.at(i), i == escapeIndex ? RejectRole : AcceptRole));
    if (defaultIndex >= 0 && defaultIndex < added.size())
        box.setDefaultButton(added.at(defaultIndex));
    if (escapeIndex >= 0 && escapeIndex < added.size())
        box.setEscapeButton(added.at(escapeIndex));
    box.exec();
    return int(added.indexOf(qobject_cast<QPushButton *>(box.clickedButton())));
}
