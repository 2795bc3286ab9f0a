#pragma once

// A place in a filter stack: a group and, optionally, one of its bundles
// (an empty bundle id stands for the group itself). Open requests carry one
// so that the editor can show that tool or pane once the photo is loaded;
// in text it is "group" or "group/bundle".

#include <QtCore/QString>

class ZNCoreStackPath
{
public:
    ZNCoreStackPath() = default;
    ZNCoreStackPath(const QString &groupID, const QString &bundleID) : mGroupID(groupID), mBundleID(bundleID) {}

    static ZNCoreStackPath fromString(const QString &text)
    {
        const qsizetype slash = text.indexOf(QLatin1Char('/'));
        if (slash < 0)
            return ZNCoreStackPath(text.trimmed(), QString());
        return ZNCoreStackPath(text.left(slash).trimmed(), text.mid(slash + 1).trimmed());
    }
    QString toString() const { return mBundleID.isEmpty() ? mGroupID : mGroupID + QLatin1Char('/') + mBundleID; }

    bool isValid() const { return !mGroupID.isEmpty(); }
    QString groupID() const { return mGroupID; }
    QString bundleID() const { return mBundleID; }

    bool operator==(const ZNCoreStackPath &other) const = default;

private:
    QString mGroupID;
    QString mBundleID;
};
