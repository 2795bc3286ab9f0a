#include "platform/core/ZNUtils.h"

#include "platform/corefoundation/CFPropertyList.h"

CFDataRef ZNUtilsCreateXMLData(CFPropertyListRef propertyList)
{
    if (!propertyList)
        return nullptr;
    CFErrorRef error = nullptr;
    CFDataRef data = CFPropertyListCreateData(kCFAllocatorDefault, propertyList, kCFPropertyListXMLFormat_v1_0, 0,
                                              &error);
    if (error)
        CFRelease(error);
    return data;
}
