#pragma once

// The export dialog in its least form: the offered export presets by
// name, each with a check box, and Export and Cancel. It starts with the
// presets that were enabled last time checked and the last used one
// current; accepting stores both choices and gives the checked presets.

#include "export/manager/ELExportContextInfo.h"

#include <QtWidgets/QDialog>

#include <memory>

class ELExportParams2;
class QListWidget;
class QPushButton;

class ELExportDlg2 : public QDialog
{
    Q_OBJECT

public:
    ELExportDlg2(const _ELExportContextInfo &context, QWidget *parent = nullptr);
    ~ELExportDlg2() override;

    // Shows the dialog modally. True with the checked presets in out (in
    // list order) when the user exports; false when cancelled.
    // dialogFlag is not read; allowResize is for the full dialog's resize
    // pane.
    bool run(int dialogFlag, bool allowResize, QList<std::shared_ptr<ELExportParams2>> &out);

    // The presets listed, in list order.
    const QList<std::shared_ptr<ELExportParams2>> &presets() const { return mPresets; }
    QListWidget *list() const { return mList; }
    QPushButton *exportButton() const { return mExport; }

private:
    void updateExportButton();

    _ELExportContextInfo mContext;
    QList<std::shared_ptr<ELExportParams2>> mPresets;
    QListWidget *mList = nullptr;
    QPushButton *mExport = nullptr;
};
