#pragma once

// What a message box was about to ask, handed to the test responder of
// VemoMessageBox instead of showing the box.

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

struct VemoMessageBoxRequest
{
    enum Kind { Message, Information, Question, Warning, Critical };

    // Answer code that picks the custom button at index (0 = first added).
    // Standard buttons are answered with their QMessageBox::StandardButton.
    static constexpr int kCustomButtonBase = 0x40000000;
    static int customButtonAnswer(int index) { return kCustomButtonBase + index; }

    struct Button
    {
        int answer = 0; // the code that presses it
        QString text;   // as shown, mnemonic marks included
        int role = -1;  // QMessageBox::ButtonRole
    };

    Kind kind = Message;
    QString title;
    QString text;
    QString informativeText;
    int standardButtons = 0;   // QMessageBox::StandardButtons
    int defaultButton = 0;     // a StandardButton, or a custom answer code, 0 for none
    QStringList customButtons; // texts of the added buttons, in order
    QList<Button> buttons;     // every button, standard and custom
    QString checkBoxText;      // empty when the box has no check box

    // In: the check box's state before asking. Out: the responder sets the
    // state the user would have left it in.
    bool checkBoxChecked = false;

    // The answer that presses the button showing this text (compared without
    // mnemonic marks, ignoring case); 0 when no button shows it.
    int answerFor(const QString &buttonText) const;
};
