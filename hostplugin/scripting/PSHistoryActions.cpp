#include "hostplugin/scripting/PSScripting.h"

#include "hostplugin/filter/CDocBuilder.h"
#include "hostplugin/filter/PSOwned.h"
#include "hostplugin/filter/PSUtilities.h"
#include "hostplugin/scripting/PSCheck.h"

#include <cstring>

namespace {

// The size of the buffer a descriptor's text is read into.
constexpr int32_t kPSDescriptorTextSize = 1024;

int32_t putEnumeratedReference(PSDescriptorHolder &descriptor, PIType cls, PIType type, PIType value)
{
    const PIActionReferenceProcs *references = PSReferenceSuite();
    PSReferenceHolder reference;
    PS_CHECK(references->Make(reference.out()));
    PS_CHECK(references->PutEnumerated(reference.get(), cls, type, value));
    return PSStatus(PSDescriptorSuite()->PutReference(descriptor.get(), kPSKeyNull, reference.get()));
}

}  // namespace

int32_t PSSelectLayerByID(int32_t layer) noexcept
{
    return PSGuard([&]() -> int32_t {
        const PIActionDescriptorProcs *descriptors = PSDescriptorSuite();
        const PIActionReferenceProcs *references = PSReferenceSuite();
        PSDescriptorHolder descriptor;
        PS_CHECK(descriptors->Make(descriptor.out()));
        PSReferenceHolder reference;
        PS_CHECK(references->Make(reference.out()));
        PS_CHECK(PSPutLayerReference(reference.get(), layer));
        PS_CHECK(descriptors->PutReference(descriptor.get(), kPSKeyNull, reference.get()));
        return PSPlaySilently(kPSEventSelect, descriptor.get());
    });
}

int32_t PSSelectHiddenLayer(int32_t layer) noexcept
{
    bool visible = true;
    if (const int32_t status = PSIsLayerVisible(visible, layer))
        return status;
    return visible ? 0 : PSSelectLayerByID(layer);
}

int32_t PSConvertToAdobeRGB() noexcept
{
    return PSGuard([&]() -> int32_t {
        const PIActionDescriptorProcs *descriptors = PSDescriptorSuite();
        PSDescriptorHolder descriptor;
        PS_CHECK(descriptors->Make(descriptor.out()));
        PS_CHECK(putEnumeratedReference(descriptor, kPSClassDocument, kPSTypeOrdinal, kPSEnumTarget));
        PS_CHECK(descriptors->PutString(descriptor.get(), kPSKeyTo, "Adobe RGB (1998)"));
        PS_CHECK(descriptors->PutEnumerated(descriptor.get(), PIFourCC("Inte"), PIFourCC("Inte"), PIFourCC("Clrm")));
        PS_CHECK(descriptors->PutBoolean(descriptor.get(), PIFourCC("MpBl"), 1));
        PS_CHECK(descriptors->PutBoolean(descriptor.get(), PIFourCC("Dthr"), 1));
        PS_CHECK(descriptors->PutBoolean(descriptor.get(), PIFourCC("Fltt"), 1));
        PS_CHECK(descriptors->PutInteger(descriptor.get(), PIFourCC("sdwM"), -1));
        PIType event = 0;
        PS_CHECK(PSTypeID("convertToProfile", event));
        return PSPlaySilently(event, descriptor.get());
    });
}

int32_t PSMakeSnapshot(const char *name) noexcept
{
    return PSGuard([&]() -> int32_t {
        const PIActionDescriptorProcs *descriptors = PSDescriptorSuite();
        const PIActionReferenceProcs *references = PSReferenceSuite();
        PSDescriptorHolder descriptor;
        PS_CHECK(descriptors->Make(descriptor.out()));
        PSReferenceHolder snapshot;
        PS_CHECK(references->Make(snapshot.out()));
        PS_CHECK(references->PutClass(snapshot.get(), kPSClassSnapshot));
        PS_CHECK(descriptors->PutReference(descriptor.get(), kPSKeyNull, snapshot.get()));
        PSReferenceHolder from;
        PS_CHECK(references->Make(from.out()));
        PS_CHECK(references->PutProperty(from.get(), kPSClassHistoryState, PIFourCC("CrnH")));
        PS_CHECK(descriptors->PutReference(descriptor.get(), kPSKeyFrom, from.get()));
        PS_CHECK(descriptors->PutString(descriptor.get(), kPSKeyName,
                                        PSCutUTF8(name ? name : "", kPSMaxHostNameBytes).c_str()));
        return PSPlaySilently(kPSEventMake, descriptor.get());
    });
}

int32_t PSSelectLastHistoryState() noexcept
{
    return PSGuard([&]() -> int32_t {
        PSDescriptorHolder descriptor;
        PS_CHECK(PSDescriptorSuite()->Make(descriptor.out()));
        PS_CHECK(putEnumeratedReference(descriptor, kPSClassHistoryState, kPSTypeOrdinal, PIFourCC("Lst ")));
        return PSPlaySilently(kPSEventSelect, descriptor.get());
    });
}

int32_t PSDeleteSnapshot(char *name) noexcept
{
    if (!name)
        return -1;
    const int32_t status = PSGuard([&]() -> int32_t {
        const PIActionDescriptorProcs *descriptors = PSDescriptorSuite();
        const PIActionReferenceProcs *references = PSReferenceSuite();
        // The controller's buffer always ends inside its size.
        char held[kPSSnapshotNameSize] = {};
        std::memcpy(held, name, kPSSnapshotNameSize - 1);
        PSDescriptorHolder descriptor;
        PS_CHECK(descriptors->Make(descriptor.out()));
        PSReferenceHolder reference;
        PS_CHECK(references->Make(reference.out()));
        PS_CHECK(references->PutName(reference.get(), kPSClassHistoryState, held));
        PS_CHECK(descriptors->PutReference(descriptor.get(), kPSKeyNull, reference.get()));
        return PSPlaySilently(kPSEventDelete, descriptor.get());
    });
    if (status == 0)
        name[0] = 0;
    return status;
}

int32_t PSGetDescriptorString(PIActionDescriptor descriptor, PIType key, CFStringRef *out) noexcept
{
    if (!out)
        return -1;
    *out = nullptr;
    return PSGuard([&]() -> int32_t {
        const PIActionDescriptorProcs *descriptors = PSDescriptorSuite();
        uint8_t has = 0;
        PS_CHECK(descriptors->HasKey(descriptor, key, &has));
        if (!has)
            return 0;
        char buffer[kPSDescriptorTextSize] = {};
        PS_CHECK(descriptors->GetString(descriptor, key, buffer, kPSDescriptorTextSize));
        // Whatever the host wrote, the text ends inside the buffer.
        buffer[kPSDescriptorTextSize - 1] = 0;
        *out = CFStringCreateWithCString(nullptr, buffer, kCFStringEncodingASCII);
        return 0;
    });
}

int32_t PSGetScriptingParams(PIActionDescriptor descriptor, CFDataRef *out) noexcept
{
    if (!out)
        return -1;
    *out = nullptr;
    return PSGuard([&]() -> int32_t {
        const PIActionDescriptorProcs *descriptors = PSDescriptorSuite();
        uint8_t has = 0;
        PS_CHECK(descriptors->HasKey(descriptor, kPSKeyScriptingParams, &has));
        if (!has)
            return 0;
        int32_t length = 0;
        PS_CHECK(descriptors->GetDataLength(descriptor, kPSKeyScriptingParams, &length));
        if (length < 0)
            return -1;
        CFMutableDataRef data = CFDataCreateMutable(nullptr, 0);
        if (!data)
            return -1;
        PSOwnedData owned(data);
        CFDataSetLength(data, length);
        // A zero-length value is read too: the host answers with its status.
        const int32_t status = PSStatus(descriptors->GetData(descriptor, kPSKeyScriptingParams,
                                                             CFDataGetMutableBytePtr(data)));
        if (status == 0)
            *out = static_cast<CFDataRef>(CFRetain(data));
        return status;
    });
}

CFStringRef PSGetTargetLayerUnicodeName() noexcept
{
    try {
        const PIPropertySuiteProcs *properties = PSPropertySuite();
        const PIHandleSuiteProcs *handles = PSHandleSuite();
        intptr_t index = 0;
        if (properties->GetProperty(kPSHostAdobe, PIFourCC("tgly"), 0, &index, nullptr) != 0)
            return nullptr;
        PIHandle handle = nullptr;
        const PIOSErr status
            = properties->GetProperty(kPSHostAdobe, PIFourCC("lynu"), int32_t(index), nullptr, &handle);
        if (status != 0 || !handle)
            return nullptr;
        std::u16string name;
        const int32_t read = PSReadHandleText(handle, name);
        handles->Dispose(handle);
        if (read != 0)
            return nullptr;
        return CFStringCreateWithCharacters(nullptr, reinterpret_cast<const UniChar *>(name.data()),
                                            CFIndex(name.size()));
    } catch (...) {
        return nullptr;
    }
}
