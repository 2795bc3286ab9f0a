#include "export/quick/ELQuickExportDialog.h"

#include "app/settings/ELSettings.h"
#include "app/shell/ELHostConfig.h"
#include "app/shell/ELUtils.h"
#include "app/shell/ELUtilsColorProfiles.h"
#include "platform/qtcore/ZNQtPathUtils.h"
#include "platform/qtcore/services/ZNNDService.h"
#include "platform/tyl/ZNBookmarkManager.h"
#include "platform/widgets/VemoComboBoxBase.h"
#include "platform/widgets/VemoFilePathValidator.h"
#include "platform/widgets/VemoHSliderEditWidget.h"
#include "platform/widgets/VemoLabeledComboWidget.h"
#include "platform/widgets/VemoMessageBox.h"
#include "platform/widgets/VemoPane.h"
#include "platform/widgets/VemoPaneControlsWidget.h"
#include "platform/widgets/VemoSubPane.h"

#include <QtCore/QRegularExpression>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

using namespace ELQuickExportFormat;

namespace {

constexpr int kFolderPathRole = Qt::UserRole + 1;
const QString kSameFolder = QStringLiteral("same-folder");
const QString kOtherFolder = QStringLiteral("other-folder");
const QString kDesktop = QStringLiteral("desktop");
const QString kRecent = QStringLiteral("recent");

ELQuickExportDialog::FolderChooser &folderChooser()
{
    static ELQuickExportDialog::FolderChooser chooser;
    return chooser;
}

QString productTitle()
{
    return ELHostConfig::sharedInstance()->productTitle();
}

bool isUserAssetFolder(const ZNQtPath &folder)
{
    return ELUtils::isAssetPath(folder, false);
}

void selectData(VemoLabeledComboWidget *combo, const QVariant &data, const QVariant &fallback)
{
    int index = combo->findData(data);
    if (index < 0)
        index = combo->findData(fallback);
    combo->setCurrentIndexAndBlockSignals(std::max(index, 0));
}

} // namespace

ELQuickExportDialog::ELQuickExportDialog(const QString &title, const ELQuickExportDocInfo &info, QWidget *parent)
    : QDialog(parent)
    , mInfo(info)
{
    buildForm(title);
    fillFolderCombo();
    fillFormatCombos();
    fillAfterSavingCombo();
    loadSettings();
    connectControls();
    updateVisibility();
    updateEstimate();
    updateExtension();
    updateValidation();
}

ELQuickExportDialog::~ELQuickExportDialog() = default;

void ELQuickExportDialog::setFolderChooser(FolderChooser chooser)
{
    folderChooser() = std::move(chooser);
}

// ---------------------------------------------------------------------------
// Form

void ELQuickExportDialog::buildForm(const QString &title)
{
    setWindowTitle(title);
    resize(417, 525);
    auto *mainLayout = new QVBoxLayout(this);
    mainLayout->setSpacing(2);
    mainLayout->setContentsMargins(10, 10, 10, 0);

    mQuickExportPane = new VemoPane(this);
    mQuickExportPane->setObjectName(QStringLiteral("mQuickExportPane"));
    mQuickExportPaneControls = new VemoPaneControlsWidget;
    mQuickExportPaneControls->setObjectName(QStringLiteral("mQuickExportPaneControls"));
    mQuickExportPaneControls->setWindowTitle(title);
    mQuickExportPaneControls->setHeaderName(title);
    auto *panesLayout = new QVBoxLayout(mQuickExportPaneControls);
    panesLayout->setContentsMargins(0, 0, 0, 0);

    // Destination.
    mDestinationPane = new VemoSubPane(QString(), mQuickExportPaneControls);
    mDestinationPane->setObjectName(QStringLiteral("mDestinationPane"));
    auto *destination = new QWidget;
    auto *destinationLayout = new QGridLayout(destination);
    mFolderComboBox = new VemoLabeledComboWidget(tr("Folder"), destination);
    mFolderComboBox->setObjectName(QStringLiteral("mFolderComboBox"));
    mFolderComboBox->setToolTip(tr("Choose the destination folder for the exported file."));
    mFolderComboBox->comboBox()->setMaximumWidth(260);
    mChooseButton = new QPushButton(tr("Choose..."), destination);
    mChooseButton->setObjectName(QStringLiteral("mChooseButton"));
    mChooseButton->setToolTip(tr("Browse for a different destination folder."));
    mFilenameLabel = new QLabel(tr("Filename"), destination);
    mFilenameLabel->setObjectName(QStringLiteral("mFilenameLabel"));
    mFilenameLineEdit = new QLineEdit(destination);
    mFilenameLineEdit->setObjectName(QStringLiteral("mFilenameLineEdit"));
    mFilenameLineEdit->setToolTip(tr("Enter the filename to use for the exported file."));
    mFilenameLineEdit->setValidator(new VemoFilePathValidator(mFilenameLineEdit));
    mValidationLabel = new QLabel(destination);
    mValidationLabel->setObjectName(QStringLiteral("mValidationLabel"));
    mValidationLabel->setAlignment(Qt::AlignCenter);
    mValidationLabel->setWordWrap(true);
    mValidationLabel->hide();
    destinationLayout->addWidget(mFolderComboBox, 0, 0, 1, 2);
    destinationLayout->addWidget(mChooseButton, 0, 2);
    destinationLayout->addWidget(mFilenameLabel, 1, 0);
    destinationLayout->addWidget(mFilenameLineEdit, 1, 1, 1, 2);
    destinationLayout->addWidget(mValidationLabel, 2, 0, 1, 3);
    mDestinationPane->setControls(destination);
    panesLayout->addWidget(mDestinationPane);

    // File type and its options.
    mFileTypePane = new VemoSubPane(tr("File Type"), mQuickExportPaneControls);
    mFileTypePane->setObjectName(QStringLiteral("mFileTypePane"));
    auto *type = new QWidget;
    auto *typeLayout = new QVBoxLayout(type);
    mFileFormatComboBox = new VemoLabeledComboWidget(tr("File Format"), type);
    mFileFormatComboBox->setObjectName(QStringLiteral("mFileFormatComboBox"));
    mFileFormatComboBox->setToolTip(tr("Choose the file format for the export."));
    mCompressionComboBox = new VemoLabeledComboWidget(tr("Compression"), type);
    mCompressionComboBox->setObjectName(QStringLiteral("mCompressionComboBox"));
    mCompressionComboBox->setToolTip(tr("Choose the compression method for formats that support compression."));
    mQualitySliderEditWidget = new VemoHSliderEditWidget(type);
    mQualitySliderEditWidget->setObjectName(QStringLiteral("mQualitySliderEditWidget"));
    mQualitySliderEditWidget->setLabelText(tr("Quality"));
    mQualitySliderEditWidget->setToolTip(tr("Set the export quality for formats that support adjustable quality."));
    mQualitySliderEditWidget->setRange(10, 100);
    mQualitySliderEditWidget->setValueAndBlockSignals(90);
    mBitDepthComboBox = new VemoLabeledComboWidget(tr("Bit Depth"), type);
    mBitDepthComboBox->setObjectName(QStringLiteral("mBitDepthComboBox"));
    mBitDepthComboBox->setToolTip(tr("Choose the bit depth for formats that support multiple bit depths."));
    mColorProfileComboBox = new VemoLabeledComboWidget(tr("Color Space"), type);
    mColorProfileComboBox->setObjectName(QStringLiteral("mColorProfileComboBox"));
    mColorProfileComboBox->setToolTip(tr("Choose the color space to embed or convert into the exported file."));
    mPreserveTransparencyCheckBox = new QCheckBox(tr("Preserve Transparency"), type);
    mPreserveTransparencyCheckBox->setObjectName(QStringLiteral("mPreserveTransparencyCheckBox"));
    mPreserveTransparencyCheckBox->setToolTip(tr("Keep transparent pixels in formats that support transparency."));
    mFlattenLayersCheckBox = new QCheckBox(tr("Flatten Layers"), type);
    mFlattenLayersCheckBox->setObjectName(QStringLiteral("mFlattenLayersCheckBox"));
    mFlattenLayersCheckBox->setToolTip(tr("Flatten visible layers into a single layer."));
    mEstimatedSizeLabel = new QLabel(tr("Estimated File Size: Not Available"), type);
    mEstimatedSizeLabel->setObjectName(QStringLiteral("mEstimatedSizeLabel"));
    mEstimatedSizeLabel->setToolTip(tr("Shows the estimated size of the exported file."));
    for (QWidget *widget : {static_cast<QWidget *>(mFileFormatComboBox), static_cast<QWidget *>(mCompressionComboBox),
             static_cast<QWidget *>(mQualitySliderEditWidget), static_cast<QWidget *>(mBitDepthComboBox),
             static_cast<QWidget *>(mColorProfileComboBox), static_cast<QWidget *>(mPreserveTransparencyCheckBox),
             static_cast<QWidget *>(mFlattenLayersCheckBox), static_cast<QWidget *>(mEstimatedSizeLabel)})
        typeLayout->addWidget(widget);
    mFileTypePane->setControls(type);
    panesLayout->addWidget(mFileTypePane);
    panesLayout->addStretch(1);

    mQuickExportPane->setBody(mQuickExportPaneControls);
    mQuickExportPane->setHeaderName(title);
    mQuickExportPane->setExpanded(true);
    mainLayout->addWidget(mQuickExportPane, 1);

    // Footer.
    auto *footer = new QHBoxLayout;
    mAfterSavingComboBox = new VemoLabeledComboWidget(tr("After Saving"), this);
    mAfterSavingComboBox->setObjectName(QStringLiteral("mAfterSavingComboBox"));
    mAfterSavingComboBox->setToolTip(tr("Choose what happens after the file is saved."));
    mButtonBox = new QDialogButtonBox(Qt::Horizontal, this);
    mButtonBox->setObjectName(QStringLiteral("mButtonBox"));
    mButtonBox->setStandardButtons(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
    footer->addWidget(mAfterSavingComboBox);
    footer->addStretch(1);
    footer->addWidget(mButtonBox);
    mainLayout->addLayout(footer);
}

void ELQuickExportDialog::fillFolderCombo()
{
    const QSignalBlocker blocker(mFolderComboBox);
    mFolderComboBox->clear();
    mFolderComboBox->addItem(tr("Same Folder as Original"), kSameFolder);
    mFolderComboBox->addItem(tr("Other Folder"), kOtherFolder);
    mFolderComboBox->addItem(tr("Desktop"), kDesktop);
    const std::vector<ZNQtPath> recent = ELSettings::sharedInstance()->exportMRUPaths();
    if (recent.empty())
        return;
    mFolderComboBox->insertSeparator(mFolderComboBox->count());
    for (const ZNQtPath &folder : recent) {
        mFolderComboBox->addItem(folder.platformSpecificPath(), kRecent);
        mFolderComboBox->setItemData(mFolderComboBox->count() - 1, folder.path(), kFolderPathRole);
    }
}

void ELQuickExportDialog::fillFormatCombos()
{
    mFileFormatComboBox->addItem(tr("Photoshop"), kPSD);
    mFileFormatComboBox->addItem(tr("Photoshop Large Document"), kPSB);
    mFileFormatComboBox->addItem(tr("TIFF"), kTIFF);
    mFileFormatComboBox->addItem(tr("JPEG"), kJPEG);
    mFileFormatComboBox->addItem(tr("JXL"), kJXL);
    mFileFormatComboBox->addItem(tr("PNG"), kPNG);
    mFileFormatComboBox->addItem(tr("DNG"), kDNG);
    if (mInfo.nativeFormatOffered)
        mFileFormatComboBox->addItem(tr("ZNPhoto"), kNative);

    mCompressionComboBox->addItem(tr("None"), 0);
    mCompressionComboBox->addItem(tr("LZW"), 205);
    mCompressionComboBox->addItem(tr("ZIP"), 204);

    mBitDepthComboBox->addItem(tr("8-bit"), 8);
    mBitDepthComboBox->addItem(tr("16-bit"), 16);

    const ELSettings *settings = ELSettings::sharedInstance();
    QString profile = settings->lastQuickExportColorProfile();
    if (profile.isEmpty())
        profile = settings->docEditOptions().colorProfile;
    ELUtils::fillColorProfileComboBox(mColorProfileComboBox, profile, 0);
}

void ELQuickExportDialog::fillAfterSavingCombo()
{
    const QSignalBlocker blocker(mAfterSavingComboBox);
    mAfterSavingComboBox->clear();
    mAfterSavingComboBox->addItem(tr("Do Nothing"), QString::fromLatin1(kDoNothing));
    mAfterSavingComboBox->setVisible(mInfo.afterSavingOffered);
    if (!mInfo.afterSavingOffered)
        return;
    const std::string active = activePluginID();
    bool separated = false;
    std::string separatorPluginID;
    for (const ELQuickExportTarget &target : afterSavingTargets()) {
        // The module the dialog was opened from is where the user is; only
        // the browse module is worth returning to.
        if (target.pluginID == active && active != ZNNDService::kZNTYLPluginIDBrowse)
            continue;
        if (!separated || target.pluginID != separatorPluginID) {
            mAfterSavingComboBox->insertSeparator(mAfterSavingComboBox->count());
            separated = true;
            separatorPluginID = target.pluginID;
        }
        mAfterSavingComboBox->addItem(target.name, target.id);
    }
}

// ---------------------------------------------------------------------------
// Remembered choices

void ELQuickExportDialog::loadSettings()
{
    const ELSettings *settings = ELSettings::sharedInstance();

    const QString mode = settings->lastQuickExportDestinationMode();
    int folderIndex = -1;
    if (mode == kRecent) {
        for (int i = 0; i < mFolderComboBox->count(); ++i) {
            if (mFolderComboBox->itemData(i).toString() == kRecent
                && mFolderComboBox->itemData(i, kFolderPathRole).toString() == settings->lastQuickExportDir()) {
                folderIndex = i;
                break;
            }
        }
    } else if (mode != kOtherFolder) {
        folderIndex = mFolderComboBox->findData(mode);
    }
    if (folderIndex < 0)
        folderIndex = mFolderComboBox->findData(kSameFolder);
    mFolderComboBox->setCurrentIndexAndBlockSignals(folderIndex);
    mLastFolderIndex = folderIndex;

    if (mInfo.forcePSB) {
        selectData(mFileFormatComboBox, kPSB, kPSB);
        mFileFormatComboBox->setEnabled(false);
    } else {
        const int type = settings->lastQuickExportFileType();
        selectData(mFileFormatComboBox, type == 0 ? int(kJPEG) : type, int(kJPEG));
    }

    int quality = std::min(settings->lastQuickExportJpegQuality(), 100);
    if (quality <= 10)
        quality = 10;
    mQualitySliderEditWidget->setValueAndBlockSignals(quality);

    int depth = settings->lastQuickExportBitDepth();
    if (depth != 8 && depth != 16)
        depth = mInfo.bitsPerChannel == 8 ? 8 : 16;
    selectData(mBitDepthComboBox, depth, 16);

    selectData(mCompressionComboBox, settings->quickExportCompressionCode(), 205);

    {
        const QSignalBlocker a(mPreserveTransparencyCheckBox);
        const QSignalBlocker b(mFlattenLayersCheckBox);
        mPreserveTransparencyCheckBox->setChecked(!settings->lastQuickExportRemoveTransparency());
        mFlattenLayersCheckBox->setChecked(settings->lastQuickExportFlattenLayers());
    }

    const QString afterSaving
        = mInfo.afterSavingOffered ? settings->lastQuickExportAfterSaving() : QString::fromLatin1(kDoNothing);
    selectData(mAfterSavingComboBox, afterSaving, QString::fromLatin1(kDoNothing));

    QString base = mInfo.proposedPath.baseName();
    if (base.isEmpty())
        base = tr("Untitled");
    const QSignalBlocker nameBlocker(mFilenameLineEdit);
    mFilenameLineEdit->setText(base + QLatin1Char('.') + extensionForType(fileType()));
}

void ELQuickExportDialog::storeSettings()
{
    ELSettings *settings = ELSettings::sharedInstance();
    const ZNQtPath folder = destinationFolder();
    const QString mode = folderMode();
    if (!folder.isEmpty()) {
        settings->setLastQuickExportDestinationMode(mode);
        if (mode == kRecent)
            settings->setLastQuickExportDir(folder.path());
    }
    if (!mInfo.forcePSB && !mOptions.convertedToPSB)
        settings->setLastQuickExportFileType(mOptions.fileType);
    settings->setLastQuickExportJpegQuality(mOptions.jpegQuality);
    settings->setLastQuickExportBitDepth(mOptions.bitDepth);
    settings->setLastQuickExportColorProfile(mOptions.colorProfileName);
    if (mOptions.fileType == kTIFF) {
        settings->setLastQuickExportCompressionType(mOptions.compression);
        settings->setLastQuickExportRemoveTransparency(mOptions.removeTransparency);
    }
    settings->setLastQuickExportFlattenLayers(mOptions.flattenLayers);
    if (mInfo.afterSavingOffered)
        settings->setLastQuickExportAfterSaving(mOptions.afterSaving);
    // The choices must outlive a run that does not end cleanly.
    settings->writeCachedGroup();
    settings->flush();
}

// ---------------------------------------------------------------------------
// Reactions

void ELQuickExportDialog::connectControls()
{
    connect(mFolderComboBox, &VemoLabeledComboWidget::currentIndexChanged, this, &ELQuickExportDialog::onFolderChanged);
    connect(mChooseButton, &QPushButton::clicked, this, [this] { chooseFolder(); });
    connect(mFilenameLineEdit, &QLineEdit::textChanged, this, [this] {
        updateValidation();
        updateEstimate();
    });
    connect(mFileFormatComboBox, &VemoLabeledComboWidget::currentIndexChanged, this, [this] {
        updateVisibility();
        updateEstimate();
        updateExtension();
        updateValidation();
    });
    for (VemoLabeledComboWidget *combo : {mCompressionComboBox, mBitDepthComboBox})
        connect(combo, &VemoLabeledComboWidget::currentIndexChanged, this, [this] { updateEstimate(); });
    for (QCheckBox *box : {mPreserveTransparencyCheckBox, mFlattenLayersCheckBox})
        connect(box, &QCheckBox::toggled, this, [this] { updateEstimate(); });
    connect(mQualitySliderEditWidget, &VemoHSliderEditWidget::valueChanged, this, [this] { updateEstimate(); });
    connect(mButtonBox, &QDialogButtonBox::accepted, this, &ELQuickExportDialog::accept);
    connect(mButtonBox, &QDialogButtonBox::rejected, this, &ELQuickExportDialog::reject);
}

int ELQuickExportDialog::fileType() const
{
    return mFileFormatComboBox->currentData().toInt();
}

QString ELQuickExportDialog::folderMode() const
{
    return mFolderComboBox->currentData().toString();
}

void ELQuickExportDialog::updateVisibility()
{
    const int type = fileType();
    const bool photoshop = type == kPSD || type == kPSB;
    mQualitySliderEditWidget->setVisible(type == kJPEG || type == kJXL);
    mBitDepthComboBox->setVisible(type == kJXL || type == kTIFF || photoshop);
    mColorProfileComboBox->setVisible(type == kJPEG || type == kJXL || type == kTIFF || photoshop);
    mCompressionComboBox->setVisible(type == kTIFF);
    mPreserveTransparencyCheckBox->setVisible(type == kTIFF);
    mFlattenLayersCheckBox->setVisible(photoshop && mInfo.flattenOffered);
}

void ELQuickExportDialog::updateExtension()
{
    if (mUpdatingName)
        return;
    mUpdatingName = true;
    mFilenameLineEdit->setText(renamedForType(mFilenameLineEdit->text(), fileType()));
    mUpdatingName = false;
}

QString ELQuickExportDialog::estimateText() const
{
    return mEstimatedSizeLabel->text();
}

void ELQuickExportDialog::updateEstimate()
{
    collectOptions();
    EstimateInput input;
    input.width = mInfo.width;
    input.height = mInfo.height;
    input.fileType = mOptions.fileType;
    input.quality = mOptions.jpegQuality;
    input.bitDepth = mOptions.bitDepth;
    input.removeTransparency = mOptions.removeTransparency;
    input.compression = mOptions.compression;
    input.flatten = mOptions.flattenLayers;
    input.layerCount = mInfo.layerCount;
    mEstimatedSizeLabel->setText(ELQuickExportFormat::estimateText(estimateMegabytes(input)));
}

ZNQtPath ELQuickExportDialog::destinationFolder() const
{
    const QString mode = folderMode();
    if (mode == kSameFolder)
        return mInfo.proposedPath.parent();
    if (mode == kDesktop)
        return ZNQtPathUtils::desktopPath();
    if (mode == kRecent)
        return ZNQtPath(mFolderComboBox->currentData(kFolderPathRole).toString(), true);
    return ZNQtPath();
}

QString ELQuickExportDialog::validationMessage()
{
    const ZNQtPath folder = destinationFolder();
    if (folder.isEmpty())
        return tr("Please choose a destination folder.");
    if (!QFileInfo(folder.path()).isDir())
        return tr("The destination folder does not exist.");
    if (!folder.isWriteable() || isUserAssetFolder(folder))
        return tr("You do not have write permissions for the destination folder.");
    const QString name = mFilenameLineEdit->text().trimmed();
    if (name.isEmpty())
        return tr("Please enter a filename.");
    static const QRegularExpression token(QStringLiteral("\\{[^}]+\\}"));
    if (token.match(name).hasMatch())
        return tr("Filename tokens are not supported for Quick Export.");
    if (!VemoFilePathValidator::isAcceptableName(nameWithExtension(name, fileType())))
        return tr("The filename contains characters that are not allowed.");
    return QString();
}

void ELQuickExportDialog::updateValidation()
{
    const QString message = validationMessage();
    mValidationLabel->setText(message);
    mValidationLabel->setVisible(!message.isEmpty());
    if (QPushButton *save = mButtonBox->button(QDialogButtonBox::Save))
        save->setEnabled(message.isEmpty());
}

void ELQuickExportDialog::collectOptions()
{
    const int type = fileType();
    mOptions.path = destinationFolder().appended(nameWithExtension(mFilenameLineEdit->text(), type), false);
    mOptions.fileType = type;
    mOptions.jpegQuality = mQualitySliderEditWidget->value();
    mOptions.bitDepth = mBitDepthComboBox->currentData().toInt();
    mOptions.colorProfileName = mColorProfileComboBox->currentData().toString();
    if (type == kTIFF) {
        mOptions.compression = mCompressionComboBox->currentData().toInt();
        mOptions.removeTransparency = !mPreserveTransparencyCheckBox->isChecked();
    } else {
        mOptions.compression = 0;
        mOptions.removeTransparency = false;
    }
    mOptions.flattenLayers = mFlattenLayersCheckBox->isChecked();
    mOptions.afterSaving
        = mInfo.afterSavingOffered ? mAfterSavingComboBox->currentData().toString() : QString::fromLatin1(kDoNothing);
}

void ELQuickExportDialog::onFolderChanged(int index)
{
    if (mFolderComboBox->itemData(index).toString() != kOtherFolder) {
        mLastFolderIndex = index;
        updateValidation();
        return;
    }
    if (!chooseFolder()) {
        mFolderComboBox->setCurrentIndexAndBlockSignals(mLastFolderIndex);
        updateValidation();
    }
}

bool ELQuickExportDialog::chooseFolder()
{
    ZNQtPath start = destinationFolder();
    if (start.isEmpty())
        start = ZNQtPath(ELSettings::sharedInstance()->lastQuickExportDir(), true);
    const QString caption = tr("Choose the destination directory");
    QString chosen;
    if (folderChooser())
        chosen = folderChooser()(this, caption, start.path());
    else
        chosen = QFileDialog::getExistingDirectory(this, caption, start.path(), QFileDialog::ShowDirsOnly);
    if (chosen.isEmpty())
        return false;
    const ZNQtPath folder(chosen, true);
    if (ZNBookmarkManager *bookmarks = ZNBookmarkManager::sharedInstance())
        bookmarks->addEntitledPath(folder);
    if (!folder.isWriteable() || isUserAssetFolder(folder)) {
        VemoMessageBox::warning(this, productTitle(),
            tr("You do not have write permissions for the "
               "chosen directory.  Please choose another."),
            VemoMessageBox::Ok);
        return false;
    }
    ELSettings::sharedInstance()->addExportMRUPath(folder);
    fillFolderCombo();
    int index = -1;
    for (int i = 0; i < mFolderComboBox->count(); ++i) {
        if (mFolderComboBox->itemData(i).toString() == kRecent
            && mFolderComboBox->itemData(i, kFolderPathRole).toString() == folder.path()) {
            index = i;
            break;
        }
    }
    mFolderComboBox->setCurrentIndexAndBlockSignals(index);
    mLastFolderIndex = index;
    updateValidation();
    return true;
}

void ELQuickExportDialog::accept()
{
    const QString message = validationMessage();
    if (!message.isEmpty()) {
        mValidationLabel->setText(message);
        mValidationLabel->setVisible(true);
        return;
    }
    mOptions.convertedToPSB = false;
    if (fileType() == kTIFF && !mInfo.fitsUnder4GB) {
        const auto answer = VemoMessageBox::question(this, productTitle(),
            tr("The photo to be saved is larger than 4GB and will be saved in the "
               "Photoshop Large Document Format "
               "(PSB) and can be opened by Photoshop or other Corvel Products."),
            VemoMessageBox::Ok | VemoMessageBox::Cancel);
        if (answer != VemoMessageBox::Ok)
            return;
        selectData(mFileFormatComboBox, kPSB, kPSB);
        updateVisibility();
        updateExtension();
        mOptions.convertedToPSB = true;
    }
    collectOptions();

    // A Photoshop document of this size goes to the ".psb" name beside the
    // chosen one: that is the file the user must be asked about.
    ZNQtPath written = mOptions.path;
    const bool large = mOptions.fileType == kPSD && mInfo.writesPhotoshopAsLarge;
    if (large)
        written = mOptions.path.parent().appended(mOptions.path.baseName() + QStringLiteral(".psb"), false);
    mOptions.replaceLargeFormatFile = false;
    if (QFileInfo::exists(written.path())) {
        const auto answer = VemoMessageBox::question(this, productTitle(),
            tr("%1 already exists.\n\nDo you want to replace it?").arg(written.fileName()),
            VemoMessageBox::Yes | VemoMessageBox::No, VemoMessageBox::No);
        if (answer != VemoMessageBox::Yes)
            return;
        mOptions.replaceLargeFormatFile = large;
    }
    storeSettings();
    QDialog::accept();
}
