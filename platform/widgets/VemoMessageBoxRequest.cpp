#include "platform/widgets/VemoMessageBoxRequest.h"

static QString plainButtonText(QString text)
{
    // "&&" is a literal ampersand; a single "&" marks the mnemonic.
    text.replace(QLatin1String("&&"), QString(QChar(0x1)));
    text.remove(QLatin1Char('&'));
    text.replace(QChar(0x1), QLatin1Char('&'));
    return text.trimmed();
}

int VemoMessageBoxRequest::answerFor(const QString &buttonText) const
{
    const QString wanted = plainButtonText(buttonText);
    for (const Button &button : buttons) {
        if (plainButtonText(button.text).compare(wanted, Qt::CaseInsensitive) == 0)
            return button.answer;
    }
    return 0;
}
