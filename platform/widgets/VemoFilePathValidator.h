#pragma once

// Checks a file name typed for a file in a chosen folder: the name must stay
// a name inside that folder. Refused: path separators ("/", "\"), the names
// "." and "..", NUL and every other control character. An empty text is
// intermediate (the user may still type one).

#include <QtGui/QValidator>

class VemoFilePathValidator : public QValidator {
    Q_OBJECT
public:
    explicit VemoFilePathValidator(QObject *parent = nullptr);

    State validate(QString &input, int &pos) const override;
    // Whether the whole name is acceptable.
    static bool isAcceptableName(const QString &name);
};
