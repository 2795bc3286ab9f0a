#pragma once

// The watermark section of an export: a switch and the list of watermarks
// (text or logo) put on every exported photo, with the id and name of the
// watermark preset it was loaded from. Drawing lives with the export
// runner; this is the record and its JSON form.

#include "platform/corefoundation/CFBase.h"
#include "platform/qtcore/ZNQtPath.h"

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtGui/QColor>

#include <memory>

class ELExportWatermarkEntry
{
public:
    enum Type : int { kTypeNone = 0, kTypeText = 1, kTypeLogo = 2 };

    bool expanded = false;      // the entry pane's disclosure state
    int type = kTypeNone;
    QString file;               // a file name inside the watermark folders
    bool fileFactory = false;   // in the built-in folder, else the user's
    int size = 10;              // percent
    int inset = 5;              // percent
    int opacity = 100;          // percent
    bool repeat = false;
    int location = 6;           // anchor 0..8; 6 bottom left
    QString text;               // a naming template ({token}s)
    QString textFont = QStringLiteral("Arial");
    QColor textFontColor = QColor(Qt::white);
    QColor textFontFillColor;   // invalid until chosen
    bool textFontFillEnabled = false;
    bool textBold = false;
    bool textItalic = false;
    bool textUnderline = false;
    int textAlign = 0;          // 0 left, 1 centre, 2 right

    std::shared_ptr<ELExportWatermarkEntry> clone() const;
    // Compares what changes the drawing for the entry's type; expanded
    // never counts, the fill colour only while the fill is on.
    bool operator==(const ELExportWatermarkEntry &other) const;

    // Bold 2, italic 4, underline 8.
    int fontStyleFlags() const;

    // The logo file: the entry's name inside the built-in or the user's
    // watermark folder. Empty when there is no name, and for a name that
    // could reach outside the folder (a path separator, "..", a drive or a
    // NUL): presets come from other people's files too.
    ZNQtPath watermarkPath() const;
    // Whether a stored file name may be joined to a watermark folder.
    static bool isSafeFileName(const QString &name);
    // The built-in (factory) or the user's watermark folder.
    static ZNQtPath watermarkFolder(bool factory);

    QJsonObject toJson() const;
    // Always 0. Absent or mistyped keys read as false, 0 or empty ("location"
    // as 6); the text keys are read only for text entries.
    int fromJson(const QJsonObject &object);
};

class ELExportWatermarkParams
{
public:
    bool enabled = false;
    bool expanded = false;
    QList<std::shared_ptr<ELExportWatermarkEntry>> entries;
    QByteArray id;   // the watermark preset's id; not in the JSON
    QString name;    // the watermark preset's name; not in the JSON

    // The flags and a copy of every entry; no id or name.
    std::shared_ptr<ELExportWatermarkParams> clone() const;
    // The same entries in the same order; flags, id and name do not count.
    bool operator==(const ELExportWatermarkParams &other) const;

    void addEntry(const std::shared_ptr<ELExportWatermarkEntry> &entry);
    // An index out of range does nothing.
    void removeEntry(int index);
    // Copies of the list's entries replace the current ones.
    void setEntries(const QList<std::shared_ptr<ELExportWatermarkEntry>> &list);
    void clearEntries();

    QJsonObject toJson() const;
    // Appends the stored entries to the current ones. 0.
    int fromJson(const QJsonObject &object);
    // 1001 for bytes that are not a JSON object, nothing read.
    int fromData(CFDataRef data);
    CFDataRef toData() const;
};
