#pragma once

// The modal dialog of quick export: destination folder and file name, file
// format with its options, an estimate of the file's size, a module to
// continue in after saving. It checks the destination as the user types,
// asks before replacing a file or writing a big TIFF as PSB, and remembers
// the choices in the settings store when it is accepted (only then).
//
// The after-saving list (the modules the application can continue in with
// the written file) and the switch request made of a choice are built here
// as well, from the modules the module manager has loaded.

#include "export/quick/ELQuickExportTypes.h"
#include "platform/tyl/TYLPluginInfo.h"

#include <QtWidgets/QDialog>

#include <functional>

class ELPluginSwitchInfo;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;
class VemoHSliderEditWidget;
class VemoLabeledComboWidget;
class VemoPane;
class VemoPaneControlsWidget;
class VemoSubPane;

class ELQuickExportDialog : public QDialog {
    Q_OBJECT
public:
    ELQuickExportDialog(const QString &title, const ELQuickExportDocInfo &info, QWidget *parent = nullptr);
    ~ELQuickExportDialog() override;

    // The result, valid after acceptance.
    const ELQuickExportOptions &options() const { return mOptions; }

    // The message of the first problem of the destination or name; empty
    // when the input can be saved.
    QString validationMessage();
    // The destination folder of the selected folder item; empty for none.
    ZNQtPath destinationFolder() const;
    // The estimate's text as the dialog shows it.
    QString estimateText() const;

    // ---- After-saving targets.
    // Every switchable module, or personality of one, in load order, each
    // id once, names shortened to their second word.
    static ELQuickExportTargetList afterSavingTargets();
    // The same list from module descriptions.
    static ELQuickExportTargetList buildTargets(const QList<TYLPluginInfo> &modules);
    static bool findAfterSavingTarget(const QString &id, ELQuickExportTarget &out);
    // Fills the request for the target of id with the written files; false
    // (request untouched) for "do-nothing" or an id no module has.
    static bool applyAfterSaving(const QList<ZNQtPath> &paths, const QString &id, ELPluginSwitchInfo &request);
    // A name shortened as the list shows it: the second word of a name of
    // several words.
    static QString shortTargetName(const QString &name);

    // ---- Test seams. Null brings back the real source.
    // The loaded modules and the active module's id.
    struct ModuleSource {
        std::function<QList<TYLPluginInfo>()> modules;
        std::function<std::string()> activePluginID;
    };
    static void setModuleSource(ModuleSource source);
    // The active module's plug-in id; empty when none is active.
    static std::string activePluginID();
    // The folder chooser: parent, caption, start folder -> chosen folder or
    // empty for a cancel.
    using FolderChooser = std::function<QString(QWidget *, const QString &, const QString &)>;
    static void setFolderChooser(FolderChooser chooser);

public slots:
    void accept() override;

private:
    void buildForm(const QString &title);
    void fillFolderCombo();
    void fillFormatCombos();
    void fillAfterSavingCombo();
    void loadSettings();
    void connectControls();
    void updateVisibility();
    void updateEstimate();
    void updateExtension();
    void updateValidation();
    void collectOptions();
    void storeSettings();
    bool chooseFolder();
    void onFolderChanged(int index);
    int fileType() const;
    QString folderMode() const;

    ELQuickExportDocInfo mInfo;
    ELQuickExportOptions mOptions;
    int mLastFolderIndex = -1;
    bool mUpdatingName = false;

    VemoPane *mQuickExportPane = nullptr;
    VemoPaneControlsWidget *mQuickExportPaneControls = nullptr;
    VemoSubPane *mDestinationPane = nullptr;
    VemoLabeledComboWidget *mFolderComboBox = nullptr;
    QPushButton *mChooseButton = nullptr;
    QLabel *mFilenameLabel = nullptr;
    QLineEdit *mFilenameLineEdit = nullptr;
    QLabel *mValidationLabel = nullptr;
    VemoSubPane *mFileTypePane = nullptr;
    VemoLabeledComboWidget *mFileFormatComboBox = nullptr;
    VemoLabeledComboWidget *mCompressionComboBox = nullptr;
    VemoHSliderEditWidget *mQualitySliderEditWidget = nullptr;
    VemoLabeledComboWidget *mBitDepthComboBox = nullptr;
    VemoLabeledComboWidget *mColorProfileComboBox = nullptr;
    QCheckBox *mPreserveTransparencyCheckBox = nullptr;
    QCheckBox *mFlattenLayersCheckBox = nullptr;
    QLabel *mEstimatedSizeLabel = nullptr;
    VemoLabeledComboWidget *mAfterSavingComboBox = nullptr;
    QDialogButtonBox *mButtonBox = nullptr;
};
