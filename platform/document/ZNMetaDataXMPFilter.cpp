#include "platform/document/ZNMetaDataXMPFilter.h"

#include "platform/document/ZNMetaDataPrivate.h"

#include <string>
#include <vector>

using namespace ZNMetaDataInternal;

int ZNMetaDataCreateXMPWithoutProperties(CFDataRef xmp, const QStringList &keyPrefixes, CFDataRef *outXMP)
{
    if (outXMP)
        *outXMP = nullptr;
    if (!xmp || !outXMP)
        return 1005;
    Exiv2::XmpData data;
    if (!decodeXmp(bytesOf(xmp), data))
        return 1003;
    std::vector<std::string> prefixes;
    for (const QString &prefix : keyPrefixes)
        prefixes.push_back(prefix.toStdString());
    for (auto it = data.begin(); it != data.end();) {
        const std::string key = it->key();
        bool drop = false;
        for (const std::string &prefix : prefixes)
            drop = drop || key.compare(0, prefix.size(), prefix) == 0;
        it = drop ? data.erase(it) : it + 1;
    }
    std::string packet;
    if (!encodeXmp(data, packet, false))
        return 1003;
    *outXMP = createData(packet);
    return 0;
}
