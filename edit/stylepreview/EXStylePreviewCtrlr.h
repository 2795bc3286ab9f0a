#pragma once

// The pop-up that previews a filter style beside the filter browser. The
// browser names a style's filter by its English name; the controller fills
// in what the pop-up shows (display name, description, thumbnail credit,
// keywords and class id) from its records of the edition's effect filters
// and shows the pop-up. The filter picker reads the same list of class ids.

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <optional>

class QLabel;
class QWidget;

class EXStylePreviewCtrlr : public QObject
{
    Q_OBJECT
public:
    // What the stack library tells of one filter bundle.
    struct FilterRecord
    {
        QString classID;
        QString displayName;
        QString englishName;
        int category = 0;
        QString description;
        QString copyright;
        QStringList keywords;
    };
    // What the pop-up shows. In: the English name. Out: the rest, and the
    // display name in place of the English one.
    struct Options
    {
        QString name;
        QString classID;
        QString description;
        QString copyright;
        QStringList keywords;
    };
    // The bundle information of a class id in the effects group; none for
    // a class id the stack library does not know.
    using BundleInfoLookup = std::function<std::optional<FilterRecord>(const QString &classID)>;

    // The pop-up is made on the browser; minHeight is the browser's
    // minimum height, below which the pop-up never shrinks.
    EXStylePreviewCtrlr(QWidget *browser, int minHeight);
    ~EXStylePreviewCtrlr() override;

    // The edition's effect filters, in their order.
    void setClassIDs(const QStringList &classIDs) { mClassIDs = classIDs; }
    QStringList classIDs() const { return mClassIDs; }
    void setBundleInfoLookup(BundleInfoLookup lookup) { mLookup = std::move(lookup); }

    // Loads the records; 0.
    int initialize();
    // One record per known class id; the first of equal ids stays.
    void loadRecords();
    const std::map<QString, FilterRecord> &records() const { return mRecords; }

    // Completes the options from the record whose English name matches
    // (the smallest class id of several); without one, "Undefined" texts
    // and the class id "undefined". Then shows the pop-up.
    void getOptionsFromBundle(EXStylePreviewCtrlr::Options &options);

    QWidget *preview() const;

public slots:
    void closePreview();

private:
    void showPreview(const Options &options);

    QPointer<QWidget> mBrowser;
    QPointer<QWidget> mPreview;
    QLabel *mTitle = nullptr;
    QLabel *mDescription = nullptr;
    QLabel *mCredit = nullptr;
    QStringList mClassIDs;
    BundleInfoLookup mLookup;
    std::map<QString, FilterRecord> mRecords;
};
