#include "hostplugin/scripting/PSScripting.h"

#include "hostplugin/scripting/PSCheck.h"

#include <cstring>

namespace {

// A descriptor whose "null" is a reference to the layer; more keys may
// follow.
int32_t makeLayerDescriptor(int32_t layer, PSDescriptorHolder &descriptor)
{
    const PIActionDescriptorProcs *descriptors = PSDescriptorSuite();
    const PIActionReferenceProcs *references = PSReferenceSuite();
    PS_CHECK(descriptors->Make(descriptor.out()));
    PSReferenceHolder reference;
    PS_CHECK(references->Make(reference.out()));
    PS_CHECK(PSPutLayerReference(reference.get(), layer));
    return PSStatus(descriptors->PutReference(descriptor.get(), kPSKeyNull, reference.get()));
}

// The reference to the target layer's mask channel.
int32_t makeMaskReference(PSReferenceHolder &reference)
{
    const PIActionReferenceProcs *references = PSReferenceSuite();
    PS_CHECK(references->Make(reference.out()));
    return PSStatus(references->PutEnumerated(reference.get(), kPSClassChannel, kPSClassChannel, PIFourCC("Msk ")));
}

}  // namespace

std::string PSCutUTF8(const char *text, size_t max)
{
    if (!text)
        return {};
    size_t n = std::strlen(text);
    if (n > max) {
        n = max;
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    }
    return std::string(text, n);
}

int32_t PSPlaySilently(PIType event, PIActionDescriptor descriptor)
{
    PSDescriptorHolder result;
    return PSStatus(PSControlSuite()->Play(result.out(), event, descriptor, kPSPlaySilent));
}

int32_t PSPutZText(PIActionDescriptor descriptor, PIType key, const char *text)
{
    const PIZStringProcs *zstrings = PSZStringSuite();
    const std::u16string units = PSUnitsFromUTF8(PSCutUTF8(text, kPSMaxHostNameBytes).c_str());
    PIZString zstring = nullptr;
    PS_CHECK(zstrings->MakeFromUnicode(reinterpret_cast<const uint16_t *>(units.c_str()), units.size(), &zstring));
    const int32_t status = PSStatus(PSDescriptorSuite()->PutZString(descriptor, key, zstring));
    zstrings->Release(zstring);
    return status;
}

int32_t PSSelectLayer(int32_t layer) noexcept
{
    return PSGuard([&]() -> int32_t {
        bool visible = true;
        PS_CHECK(PSIsLayerVisible(visible, layer));
        PSDescriptorHolder descriptor;
        PS_CHECK(makeLayerDescriptor(layer, descriptor));
        PS_CHECK(PSPlaySilently(kPSEventSelect, descriptor.get()));
        if (!visible)
            return PSPlaySilently(kPSEventShow, descriptor.get());
        return 0;
    });
}

int32_t PSSelectLayerNoShow(int32_t layer) noexcept
{
    return PSGuard([&]() -> int32_t {
        PSDescriptorHolder descriptor;
        PS_CHECK(makeLayerDescriptor(layer, descriptor));
        PS_CHECK(PSDescriptorSuite()->PutBoolean(descriptor.get(), kPSKeyMakeVisible, 0));
        return PSPlaySilently(kPSEventSelect, descriptor.get());
    });
}

int32_t PSAddLayerToSelection(int32_t layer) noexcept
{
    return PSGuard([&]() -> int32_t {
        PIType modifier = 0;
        PIType add = 0;
        PIType modifierType = 0;
        PS_CHECK(PSTypeID("selectionModifier", modifier));
        PS_CHECK(PSTypeID("addToSelection", add));
        PS_CHECK(PSTypeID("selectionModifierType", modifierType));
        PSDescriptorHolder descriptor;
        PS_CHECK(makeLayerDescriptor(layer, descriptor));
        PS_CHECK(PSDescriptorSuite()->PutEnumerated(descriptor.get(), modifier, modifierType, add));
        return PSPlaySilently(kPSEventSelect, descriptor.get());
    });
}

int32_t PSMoveLayer(int32_t layer, int32_t targetIndex) noexcept
{
    return PSGuard([&]() -> int32_t {
        PS_CHECK(PSSelectLayerNoShow(layer));
        const PIActionDescriptorProcs *descriptors = PSDescriptorSuite();
        const PIActionReferenceProcs *references = PSReferenceSuite();
        PSDescriptorHolder descriptor;
        PS_CHECK(makeLayerDescriptor(layer, descriptor));
        PSReferenceHolder to;
        PS_CHECK(references->Make(to.out()));
        PS_CHECK(references->PutIndex(to.get(), kPSClassLayer, uint32_t(targetIndex)));
        PS_CHECK(descriptors->PutReference(descriptor.get(), kPSKeyTo, to.get()));
        PS_CHECK(descriptors->PutBoolean(descriptor.get(), kPSKeyAdjust, 0));
        return PSPlaySilently(kPSEventMove, descriptor.get());
    });
}

int32_t PSDuplicateTargetLayer(const char *name) noexcept
{
    return PSGuard([&]() -> int32_t {
        const PIActionDescriptorProcs *descriptors = PSDescriptorSuite();
        PSDescriptorHolder descriptor;
        PS_CHECK(makeLayerDescriptor(-1, descriptor));
        if (name)
            PS_CHECK(PSPutZText(descriptor.get(), kPSKeyName, name));
        PS_CHECK(descriptors->PutInteger(descriptor.get(), kPSKeyVersion, 2));
        return PSPlaySilently(kPSEventDuplicate, descriptor.get());
    });
}

int32_t PSDeleteLayer(int32_t layer) noexcept
{
    return PSGuard([&]() -> int32_t {
        PSDescriptorHolder descriptor;
        PS_CHECK(makeLayerDescriptor(layer, descriptor));
        return PSPlaySilently(kPSEventDelete, descriptor.get());
    });
}

int32_t PSBackgroundToLayer() noexcept
{
    return PSGuard([&]() -> int32_t {
        const PIActionDescriptorProcs *descriptors = PSDescriptorSuite();
        const PIActionReferenceProcs *references = PSReferenceSuite();
        const PIZStringProcs *zstrings = PSZStringSuite();
        const PIActionControlProcs *control = PSControlSuite();

        // The background's current name, kept for the layer it becomes.
        struct ZStringOwner {
            const PIZStringProcs *suite;
            PIZString string = nullptr;
            ~ZStringOwner()
            {
                if (string)
                    suite->Release(string);
            }
        } name{zstrings};
        {
            PSReferenceHolder reference;
            PS_CHECK(references->Make(reference.out()));
            PS_CHECK(references->PutProperty(reference.get(), kPSClassProperty, kPSKeyName));
            PS_CHECK(references->PutProperty(reference.get(), kPSClassLayer, kPSPropertyBackground));
            PSDescriptorHolder current;
            PS_CHECK(control->Get(current.out(), reference.get()));
            PS_CHECK(descriptors->GetZString(current.get(), kPSKeyName, &name.string));
        }

        PSDescriptorHolder descriptor;
        PS_CHECK(descriptors->Make(descriptor.out()));
        PSReferenceHolder background;
        PS_CHECK(references->Make(background.out()));
        PS_CHECK(references->PutProperty(background.get(), kPSClassLayer, kPSPropertyBackground));
        PS_CHECK(descriptors->PutReference(descriptor.get(), kPSKeyNull, background.get()));

        PSDescriptorHolder look;
        PS_CHECK(descriptors->Make(look.out()));
        PS_CHECK(descriptors->PutUnitFloat(look.get(), kPSKeyOpacity, PIFourCC("#Prc"), 100.0));
        PS_CHECK(descriptors->PutEnumerated(look.get(), kPSKeyMode, PIFourCC("BlnM"), PIFourCC("Nrml")));
        PS_CHECK(descriptors->PutObject(descriptor.get(), kPSKeyTo, kPSClassLayer, look.get()));

        PSDescriptorHolder named;
        PS_CHECK(descriptors->Make(named.out()));
        PS_CHECK(descriptors->PutZString(named.get(), kPSKeyName, name.string));
        PS_CHECK(descriptors->PutObject(descriptor.get(), kPSKeyTo, kPSClassLayer, named.get()));

        return PSPlaySilently(kPSEventSet, descriptor.get());
    });
}

int32_t PSAddHideAllMask() noexcept
{
    return PSGuard([&]() -> int32_t {
        const PIActionDescriptorProcs *descriptors = PSDescriptorSuite();
        PSDescriptorHolder descriptor;
        PS_CHECK(descriptors->Make(descriptor.out()));
        PSReferenceHolder mask;
        PS_CHECK(makeMaskReference(mask));
        PS_CHECK(descriptors->PutReference(descriptor.get(), kPSKeyAt, mask.get()));
        PS_CHECK(descriptors->PutClass(descriptor.get(), kPSKeyNew, kPSClassChannel));
        PS_CHECK(descriptors->PutEnumerated(descriptor.get(), kPSKeyUsing, PIFourCC("UsrM"), PIFourCC("HdAl")));
        return PSPlaySilently(kPSEventMake, descriptor.get());
    });
}

int32_t PSSelectLayerMask() noexcept
{
    return PSGuard([&]() -> int32_t {
        const PIActionDescriptorProcs *descriptors = PSDescriptorSuite();
        PSDescriptorHolder descriptor;
        PS_CHECK(descriptors->Make(descriptor.out()));
        PSReferenceHolder mask;
        PS_CHECK(makeMaskReference(mask));
        PS_CHECK(descriptors->PutReference(descriptor.get(), kPSKeyNull, mask.get()));
        PS_CHECK(descriptors->PutBoolean(descriptor.get(), kPSKeyMakeVisible, 0));
        return PSPlaySilently(kPSEventSelect, descriptor.get());
    });
}
