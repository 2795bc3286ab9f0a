#include "export/dialog/ELExportDlg2.h"

#include "export/manager/ELExportMgr.h"
#include "export/outside/ELExportSettingsService.h"
#include "export/params/ELExportParams2.h"

#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

ELExportDlg2::ELExportDlg2(const _ELExportContextInfo &context, QWidget *parent)
    : QDialog(parent), mContext(context)
{
    setObjectName(QStringLiteral("ELExportDlg2"));
    setWindowTitle(tr("Export"));
    ELExportMgr *manager = ELExportMgr::sharedInstance();

    ELExportMgr::PresetList stored;
    manager->loadExportPresets(stored);
    for (const auto &preset : std::as_const(stored)) {
        if (manager->isPresetOffered(preset))
            mPresets.append(preset);
    }
    std::stable_sort(mPresets.begin(), mPresets.end(), [](const auto &a, const auto &b) {
        return NaturalStringCaseInsensitiveCompareLessThan(a->name, b->name);
    });
    // With nothing stored the application's default settings are offered,
    // so that an export is always possible.
    if (mPresets.isEmpty()) {
        if (ELExportMgr::PresetPtr fallback = manager->defaultPreset()) {
            if (fallback->name.isEmpty())
                fallback->name = tr("Default Settings");
            mPresets.append(fallback);
        }
    }

    auto *layout = new QVBoxLayout(this);
    auto *summary = new QLabel(tr("Export %n photo(s) with:", nullptr, context.photoCount), this);
    layout->addWidget(summary);
    mList = new QListWidget(this);
    mList->setObjectName(QStringLiteral("presetList"));
    layout->addWidget(mList);
    for (const auto &preset : std::as_const(mPresets)) {
        auto *item = new QListWidgetItem(preset->name, mList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(context.enabledPresetIds.contains(preset->guid) ? Qt::Checked : Qt::Unchecked);
        item->setData(Qt::UserRole, preset->guid);
        if (!context.lastPresetId.isEmpty() && preset->guid == context.lastPresetId)
            mList->setCurrentItem(item);
    }
    if (!mList->currentItem() && mList->count() > 0)
        mList->setCurrentRow(0);

    auto *buttons = new QDialogButtonBox(this);
    mExport = buttons->addButton(tr("Export"), QDialogButtonBox::AcceptRole);
    mExport->setObjectName(QStringLiteral("exportButton"));
    buttons->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(mList, &QListWidget::itemChanged, this, [this] { updateExportButton(); });
    updateExportButton();
    resize(360, 320);
}

ELExportDlg2::~ELExportDlg2() = default;

void ELExportDlg2::updateExportButton()
{
    bool any = false;
    for (int i = 0; i < mList->count(); ++i)
        any = any || mList->item(i)->checkState() == Qt::Checked;
    mExport->setEnabled(any);
}

bool ELExportDlg2::run(int, bool, QList<std::shared_ptr<ELExportParams2>> &out)
{
    out.clear();
    if (exec() != QDialog::Accepted)
        return false;
    QList<QByteArray> enabled;
    QByteArray last;
    for (int i = 0; i < mList->count(); ++i) {
        QListWidgetItem *item = mList->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        out.append(mPresets.at(i));
        enabled.append(mPresets.at(i)->guid);
        if (last.isEmpty() || item == mList->currentItem())
            last = mPresets.at(i)->guid;
    }
    const ELExportMgr::Environment e = ELExportMgr::sharedInstance()->environment();
    e.setEnabledPresetIds(enabled);
    if (!last.isEmpty())
        e.setLastPresetId(last);
    return !out.isEmpty();
}
