#include "import/camera/ELCameraSetting.h"

int ELCameraSetting::load(const QVariantMap &entry)
{
    mValue = entry.value(QStringLiteral("value")).toInt();
    mText = entry.value(QStringLiteral("text")).toString();
    mNikonText = entry.value(QStringLiteral("text_nikon")).toString();
    return 0;
}

QString ELCameraSetting::displayName(int make) const
{
    switch (make) {
    case kMakeCanon:
        return mText;
    case kMakeNikon:
        return mNikonText.isEmpty() ? mText : mNikonText;
    default:
        return QString();
    }
}
