#pragma once

// The small dialog that asks for a preset's name when it is saved or
// renamed. The owner may install a name check; a name it refuses keeps the
// dialog open with "<kind> '<name>' already exists. Please enter another
// name." under the field, so the user can type another one.

#include <QtWidgets/QDialog>

#include <functional>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

class ZNCoreSaveStyleDialog : public QDialog
{
    Q_OBJECT
public:
    using NameCheck = std::function<bool(const QString &name)>;

    explicit ZNCoreSaveStyleDialog(QWidget *parent = nullptr);

    // kindWord fills the refusal text ("Preset", "Style"); placeholder is
    // shown in the empty name field.
    void setTexts(const QString &kindWord, const QString &windowTitle, const QString &placeholder);
    void setNameCheck(NameCheck check) { mCheck = std::move(check); }

    // The name as typed, without surrounding blanks.
    QString name() const;
    // The refusal shown last; empty when none.
    QString message() const;

    QLineEdit *nameEdit() const { return mEdit; }

public slots:
    // OK: accepts unless the name is empty or the check refuses it.
    void accept() override;

private:
    void updateOk();

    QLineEdit *mEdit = nullptr;
    QLabel *mMessage = nullptr;
    QDialogButtonBox *mButtons = nullptr;
    QString mKindWord;
    NameCheck mCheck;
};
