#pragma once

// Iterators over the presets and categories of the non-destructive settings
// service, and helpers around them.
//
// An iterator holds a snapshot taken when it was created: its records are
// copies, so a save or delete on another thread never changes or invalidates
// what it yields. count, then next until false, then Release. A yielded
// record stays the iterator's (valid until the iterator is released); the
// caller adds a reference to keep it longer.

#include "platform/core/CBaseCore.h"
#include "platform/core/ZNCoreRef.h"
#include "platform/qtcore/services/ZNNDPresetCategory.h"
#include "platform/qtcore/services/ZNNDPresetWrapper.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

template <typename T>
class ZNNDRecordIterator : public CBaseCore {
public:
    // Takes the records' references.
    static ZNNDRecordIterator *adopt(const QList<T *> &records)
    {
        auto *iterator = new ZNNDRecordIterator;
        for (T *record : records)
            iterator->mRecords.append(ZNCoreRef<T>::adopt(record));
        return iterator;
    }
    int count() const { return int(mRecords.size()); }
    bool next(T *&out)
    {
        out = nullptr;
        if (mNext >= mRecords.size())
            return false;
        out = mRecords[mNext++].get();
        return true;
    }
    void reset() { mNext = 0; }

private:
    ZNNDRecordIterator() = default;
    QList<ZNCoreRef<T>> mRecords;
    qsizetype mNext = 0;
};

using ZNNDPresetIterator = ZNNDRecordIterator<ZNNDPresetWrapper>;
using ZNNDCategoryIterator = ZNNDRecordIterator<ZNNDPresetCategory>;

// The service's ids are 8-bit texts; these convert them to and from the
// texts the views keep (surrounding blanks and braces dropped).
QByteArray QStringToNdServiceUuid(const QString &text);
QString ndServiceUuidToQString(const QByteArray &uuid);

class ZNNDUtilities {
public:
    // The sub-categories of parentUUID (empty: the top level) of the shared
    // service. includeHidden lists hidden categories too; visibleOnly leaves
    // out categories not visible to the user.
    static int categoryIteratorCreate(const QByteArray &parentUUID, bool includeHidden, bool visibleOnly,
                                      ZNNDCategoryIterator *&out);
    // The presets of a category; includeHidden lists presets the user hid too.
    static int presetIteratorCreate(const QByteArray &categoryUUID, bool includeHidden, ZNNDPresetIterator *&out);
    static bool hasCategories(const QByteArray &parentUUID);
    static bool hasPresets(const QByteArray &categoryUUID);
};
