#include "edit/stylepreview/EXStylePreviewCtrlr.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>

EXStylePreviewCtrlr::EXStylePreviewCtrlr(QWidget *browser, int minHeight)
    : mBrowser(browser)
{
    auto *preview = new QFrame(browser, Qt::ToolTip | Qt::FramelessWindowHint);
    preview->setObjectName(QStringLiteral("mStylePreview"));
    preview->setFrameShape(QFrame::StyledPanel);
    preview->setMinimumSize(240, std::max(minHeight, 0));
    mTitle = new QLabel(preview);
    mTitle->setObjectName(QStringLiteral("mStylePreviewTitle"));
    QFont bold = mTitle->font();
    bold.setBold(true);
    mTitle->setFont(bold);
    mDescription = new QLabel(preview);
    mDescription->setObjectName(QStringLiteral("mStylePreviewDescription"));
    mDescription->setWordWrap(true);
    mCredit = new QLabel(preview);
    mCredit->setObjectName(QStringLiteral("mStylePreviewCredit"));
    auto *layout = new QVBoxLayout(preview);
    layout->addWidget(mTitle);
    layout->addWidget(mDescription, 1);
    layout->addWidget(mCredit);
    mPreview = preview;

    // A browser that announces the end of a preview closes it.
    if (browser && browser->metaObject()->indexOfSignal("closeStylePreview()") >= 0)
        connect(browser, SIGNAL(closeStylePreview()), this, SLOT(closePreview()));
}

EXStylePreviewCtrlr::~EXStylePreviewCtrlr()
{
    if (mBrowser)
        disconnect(mBrowser, nullptr, this, nullptr);
    if (mPreview)
        mPreview->deleteLater();
}

QWidget *EXStylePreviewCtrlr::preview() const
{
    return mPreview;
}

int EXStylePreviewCtrlr::initialize()
{
    loadRecords();
    return 0;
}

void EXStylePreviewCtrlr::loadRecords()
{
    if (!mLookup)
        return;
    for (const QString &classID : std::as_const(mClassIDs)) {
        std::optional<FilterRecord> record = mLookup(classID);
        if (!record)
            continue;
        record->classID = classID;
        record->category = 0;
        mRecords.emplace(classID, std::move(*record));
    }
}

void EXStylePreviewCtrlr::getOptionsFromBundle(Options &options)
{
    const FilterRecord *match = nullptr;
    for (const auto &[classID, record] : mRecords) {
        if (record.englishName == options.name) {
            match = &record;
            break;
        }
    }
    if (match) {
        options.name = match->displayName;
        options.description = match->description;
        options.copyright = match->copyright;
        options.keywords = match->keywords;
        options.classID = match->classID;
    } else {
        options.description = tr("Undefined");
        options.copyright = tr("Undefined");
        options.keywords.clear();
        options.classID = QStringLiteral("undefined");
    }
    showPreview(options);
}

void EXStylePreviewCtrlr::showPreview(const Options &options)
{
    if (!mPreview)
        return;
    mTitle->setText(options.name);
    mDescription->setText(options.description);
    mCredit->setText(options.copyright);
    mPreview->setToolTip(options.keywords.join(QStringLiteral(", ")));
    mPreview->adjustSize();
    // Beside the browser, level with its top.
    if (mBrowser)
        mPreview->move(mBrowser->mapToGlobal(QPoint(mBrowser->width(), 0)));
    mPreview->show();
}

void EXStylePreviewCtrlr::closePreview()
{
    if (mPreview)
        mPreview->hide();
}
