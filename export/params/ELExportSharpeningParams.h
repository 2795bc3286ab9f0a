#pragma once

// Output sharpening of an export: an unsharp-mask amount, radius and
// threshold plus the state of the sharpening pane. The same record is kept
// on its own as a named sharpening preset in the preset store
// (ELExportSharpeningParamsStyleFactory).

#include "export/outside/ELExportSettingsService.h"
#include "platform/corefoundation/CFBase.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>

class QComboBox;
class QWidget;

class ELExportSharpeningParams
{
public:
    QString name;      // the preset's name in the store; not in the JSON
    QByteArray guid;   // the preset's id; empty until saved
    bool enabled = false;
    bool expanded = false;
    bool manualPaneOpen = false;
    int amount = 100;
    double radius = 1.0;
    int threshold = 4;

    // Every field but the name and id.
    std::shared_ptr<ELExportSharpeningParams> clone() const;
    // Always 0; numbers for "amount" and "threshold" are truncated.
    int fromJson(const QJsonObject &object);
    QJsonObject toJson() const;
    // 1001 for bytes that are not a JSON object, with the record unchanged.
    int fromData(CFDataRef data);
    int fromBytes(const QByteArray &bytes);
    // A new data object with the indented JSON text; the caller releases it.
    CFDataRef toData() const;
    QByteArray toBytes() const;

    // Equal values: amount, radius and threshold. The pane's flags, the
    // name and the id do not count, so a preset still "matches" after the
    // pane was opened or renamed.
    friend bool operator==(const ELExportSharpeningParams &a, const ELExportSharpeningParams &b)
    {
        return a.amount == b.amount && a.radius == b.radius && a.threshold == b.threshold;
    }
};

using ELExportSharpeningParamsList = QList<std::shared_ptr<ELExportSharpeningParams>>;

// Sharpening presets in the preset store's category
// "export.sharpen.category", and the sharpening pane's preset menu. Every
// function returns 0 or an error code (store codes pass through); failures
// other than a cancel are logged.
class ELExportSharpeningParamsStyleFactory
{
public:
    static const char *const kCategoryID;   // "export.sharpen.category"
    static const char *const kPluginID;     // "export.sharpen"
    static const char *const kSourceName;   // passed with every change

    // The category, made and stored on first use. out has one reference.
    static int sharpenCategory(ZNNDPresetCategory *&out);
    // The category's presets; out has one reference.
    static int stylesIterator(ZNNDPresetIterator *&out);
    // Every preset of the category, sorted by name in natural order. A walk
    // that fails keeps what it read so far, unsorted: 1026 for a preset
    // without data, 1001 for data that is not JSON.
    static int loadAllStyles(ELExportSharpeningParamsList &out);
    // One preset by id: 1005 for an empty id; an unknown id gives 0 and no
    // record.
    static int loadStyle(const QByteArray &id, std::shared_ptr<ELExportSharpeningParams> &out);
    // Stores the record as a preset (a new one when its guid is empty) and
    // takes the store's id into guid.
    static int saveStyle(const std::shared_ptr<ELExportSharpeningParams> &params, bool factory);
    static int saveWithDialog(const std::shared_ptr<ELExportSharpeningParams> &params, bool factory, bool &saved,
                              QWidget *parent);
    static int renameStyle(const std::shared_ptr<ELExportSharpeningParams> &params, bool &renamed,
                           QWidget *parent);
    static int deleteWithDialog(QByteArray &deletedId, bool &deleted, QWidget *parent);
    static int deleteStyle(const QByteArray &id);
    // A preset of the category has exactly this name (case counts).
    static bool styleNameExists(const QString &name);
    // The presets by name (item data: the id) and, with commands, a
    // separator and the four preset commands. Left as it was on failure.
    static int fillComboBox(QComboBox *combo, bool withCommands);

    static QString updateCommandText();
    static QString renameCommandText();
    static QString saveNewCommandText();
    static QString deleteCommandText();
};
