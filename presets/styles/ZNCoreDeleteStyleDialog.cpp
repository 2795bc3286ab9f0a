#include "presets/styles/ZNCoreDeleteStyleDialog.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

ZNCoreDeleteStyleDialog::ZNCoreDeleteStyleDialog(QWidget *parent, ZNNDPresetIterator *presets,
                                                 const QString &kindWord, bool withFactory)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("ZNCoreDeleteStyleDialog"));
    setWindowTitle(tr("Delete %1").arg(kindWord));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Choose the %1 to delete:").arg(kindWord), this));
    mList = new QListWidget(this);
    layout->addWidget(mList);
    if (presets) {
        presets->reset();
        ZNNDPresetWrapper *preset = nullptr;
        while (presets->next(preset)) {
            if (!preset || (!withFactory && preset->isFactory()))
                continue;
            auto *item = new QListWidgetItem(preset->name(), mList);
            item->setData(Qt::UserRole, preset->uuid());
        }
        presets->reset();
    }
    mButtons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    mButtons->button(QDialogButtonBox::Ok)->setText(tr("Delete"));
    layout->addWidget(mButtons);
    connect(mButtons, &QDialogButtonBox::accepted, this, [this] {
        if (!selectedStyle().isEmpty())
            accept();
    });
    connect(mButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto updateOk = [this] { mButtons->button(QDialogButtonBox::Ok)->setEnabled(mList->currentItem() != nullptr); };
    connect(mList, &QListWidget::currentItemChanged, this, updateOk);
    updateOk();
}

QByteArray ZNCoreDeleteStyleDialog::selectedStyle() const
{
    const QListWidgetItem *item = mList->currentItem();
    return item ? item->data(Qt::UserRole).toByteArray() : QByteArray();
}
