#include "platform/widgets/VemoFilePathValidator.h"

namespace {

bool hasForbiddenCharacter(const QString &text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

} // namespace

VemoFilePathValidator::VemoFilePathValidator(QObject *parent)
    : QValidator(parent)
{
}

QValidator::State VemoFilePathValidator::validate(QString &input, int &) const
{
    if (hasForbiddenCharacter(input))
        return Invalid;
    const QString trimmed = input.trimmed();
    // "." and ".." may still grow into a name.
    if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String(".."))
        return Intermediate;
    return Acceptable;
}

bool VemoFilePathValidator::isAcceptableName(const QString &name)
{
    VemoFilePathValidator validator;
    QString text = name;
    int pos = 0;
    return validator.validate(text, pos) == Acceptable;
}
