#include "presets/styles/ZNCoreSaveStyleDialog.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

ZNCoreSaveStyleDialog::ZNCoreSaveStyleDialog(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ZNCoreSaveStyleDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Name:"), this));
    mEdit = new QLineEdit(this);
    mEdit->setObjectName(QStringLiteral("nameEdit"));
    layout->addWidget(mEdit);
    mMessage = new QLabel(this);
    mMessage->setObjectName(QStringLiteral("message"));
    mMessage->setWordWrap(true);
    mMessage->hide();
    layout->addWidget(mMessage);
    mButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(mButtons);
    connect(mButtons, &QDialogButtonBox::accepted, this, &ZNCoreSaveStyleDialog::accept);
    connect(mButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(mEdit, &QLineEdit::textChanged, this, [this] {
        mMessage->hide();
        mMessage->clear();
        updateOk();
    });
    updateOk();
}

void ZNCoreSaveStyleDialog::setTexts(const QString &kindWord, const QString &windowTitle, const QString &placeholder)
{
    mKindWord = kindWord;
    setWindowTitle(windowTitle);
    mEdit->setPlaceholderText(placeholder);
}

QString ZNCoreSaveStyleDialog::name() const
{
    return mEdit->text().trimmed();
}

QString ZNCoreSaveStyleDialog::message() const
{
    return mMessage->text();
}

void ZNCoreSaveStyleDialog::updateOk()
{
    mButtons->button(QDialogButtonBox::Ok)->setEnabled(!name().isEmpty());
}

void ZNCoreSaveStyleDialog::accept()
{
    const QString typed = name();
    if (typed.isEmpty())
        return;
    if (mCheck && !mCheck(typed)) {
        mMessage->setText(tr("%1 '%2' already exists. Please enter another name.").arg(mKindWord, typed));
        mMessage->show();
        mEdit->setFocus();
        mEdit->selectAll();
        return;
    }
    QDialog::accept();
}
