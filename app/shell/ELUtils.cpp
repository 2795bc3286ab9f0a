#include "app/shell/ELUtils.h"

#include "platform/core/ZNProduct.h"
#include "platform/corefoundation/CFData.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/tyl/TYLSettings.h"

#include <QtCore/QFile>

int ELUtils::readFileData(const QString &path, CFDataRef &out)
{
    out = nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return int(file.error());
    const qint64 size = file.size();
    CFMutableDataRef data = CFDataCreateMutable(kCFAllocatorDefault, 0);
    CFDataSetLength(data, CFIndex(size));
    const qint64 read = size > 0 ? file.read(reinterpret_cast<char *>(CFDataGetMutableBytePtr(data)), size) : 0;
    if (read != size) {
        CFRelease(data);
        const int error = int(file.error());
        return error != 0 ? error : int(QFileDevice::ReadError);
    }
    out = data;
    return 0;
}

TYLSettings *ELUtils::createProductSettings(CFStringRef productID)
{
    ZNProductRef product = ZNProductGetProduct(productID, nullptr);
    if (!product)
        return nullptr;
    return new TYLSettings(QSettings::IniFormat, QSettings::UserScope,
                           ZNCFStringToQString(ZNProductGetPrefFolder(product)),
                           ZNCFStringToQString(ZNProductGetPrefName(product)));
}
