#include "platform/widgets/VemoLabeledComboWidget.h"

#include "platform/widgets/VemoComboBoxBase.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>

VemoLabeledComboWidget::VemoLabeledComboWidget(QWidget *parent)
    : QFrame(parent)
    , mLabel(new QLabel(this))
    , mCombo(new VemoComboBoxBase(this))
{
    mLabel->setObjectName(QStringLiteral("mLabel"));
    mLabel->setBuddy(mCombo);
    mLabel->hide();
    mCombo->setObjectName(QStringLiteral("mComboBox"));
    mCombo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(mLabel);
    layout->addWidget(mCombo, 1);
    setFocusProxy(mCombo);
    connect(mCombo, &QComboBox::activated, this, &VemoLabeledComboWidget::activated);
    connect(mCombo, &QComboBox::highlighted, this, &VemoLabeledComboWidget::highlighted);
    connect(mCombo, &QComboBox::currentIndexChanged, this, &VemoLabeledComboWidget::currentIndexChanged);
    connect(mCombo, &VemoComboBoxBase::hidingPopup, this, &VemoLabeledComboWidget::hidingPopup);
}

VemoLabeledComboWidget::VemoLabeledComboWidget(const QString &labelText, QWidget *parent)
    : VemoLabeledComboWidget(parent)
{
    setLabelText(labelText);
}

void VemoLabeledComboWidget::setLabelText(const QString &text)
{
    mLabel->setText(text);
    mLabel->setVisible(!text.isEmpty());
}

QString VemoLabeledComboWidget::labelText() const
{
    return mLabel->text();
}

void VemoLabeledComboWidget::setLabelObjectName(const QString &name)
{
    mLabel->setObjectName(name);
}

void VemoLabeledComboWidget::addItem(const QString &text, const QVariant &data)
{
    mCombo->addItem(text, data);
}

void VemoLabeledComboWidget::addItems(const QStringList &texts)
{
    mCombo->addItems(texts);
}

void VemoLabeledComboWidget::insertItem(int index, const QString &text, const QVariant &data)
{
    mCombo->insertItem(index, text, data);
}

void VemoLabeledComboWidget::insertSeparator(int index)
{
    mCombo->insertSeparator(index);
}

void VemoLabeledComboWidget::removeItem(int index)
{
    mCombo->removeItem(index);
}

void VemoLabeledComboWidget::clear()
{
    mCombo->clear();
}

int VemoLabeledComboWidget::count() const
{
    return mCombo->count();
}

int VemoLabeledComboWidget::currentIndex() const
{
    return mCombo->currentIndex();
}

void VemoLabeledComboWidget::setCurrentIndex(int index)
{
    mCombo->setCurrentIndex(index);
}

void VemoLabeledComboWidget::setCurrentIndexAndBlockSignals(int index)
{
    mCombo->setCurrentIndexAndBlockSignals(index);
}

QString VemoLabeledComboWidget::currentText() const
{
    return mCombo->currentText();
}

void VemoLabeledComboWidget::setCurrentText(const QString &text)
{
    mCombo->setCurrentText(text);
}

QVariant VemoLabeledComboWidget::currentData(int role) const
{
    return mCombo->currentData(role);
}

QString VemoLabeledComboWidget::itemText(int index) const
{
    return mCombo->itemText(index);
}

QVariant VemoLabeledComboWidget::itemData(int index, int role) const
{
    return mCombo->itemData(index, role);
}

void VemoLabeledComboWidget::setItemData(int index, const QVariant &value, int role)
{
    mCombo->setItemData(index, value, role);
}

int VemoLabeledComboWidget::findData(const QVariant &data, int role) const
{
    return mCombo->findData(data, role);
}

int VemoLabeledComboWidget::findText(const QString &text) const
{
    return mCombo->findText(text);
}

void VemoLabeledComboWidget::setMaxVisibleItems(int count)
{
    mCombo->setMaxVisibleItems(count);
}

int VemoLabeledComboWidget::maxVisibleItems() const
{
    return mCombo->maxVisibleItems();
}
