#include "platform/qtcore/services/ZNColorProfileNames.h"

#include <lcms2.h>

#include <vector>

QString ZNColorProfileNames::sRGBDisplayName()
{
    static const QString name = [] {
        cmsHPROFILE profile = cmsCreate_sRGBProfile();
        if (!profile)
            return QString();
        QString description;
        const cmsUInt32Number bytes = cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", nullptr, 0);
        if (bytes > 0) {
            std::vector<wchar_t> text(bytes / sizeof(wchar_t) + 1, L'\0');
            cmsGetProfileInfo(profile, cmsInfoDescription, "en", "US", text.data(), bytes);
            description = QString::fromWCharArray(text.data()).trimmed();
        }
        cmsCloseProfile(profile);
        return description;
    }();
    return name;
}
