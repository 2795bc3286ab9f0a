#include "hostplugin/scripting/PSScripting.h"

#include "hostplugin/scripting/PSCheck.h"

#include <cstring>
#include <functional>

namespace {

using AddForm = std::function<int32_t(PIActionReference)>;

// Gets the property key of the object that addForm names into result.
int32_t getProperty(PIType key, const AddForm &addForm, PSDescriptorHolder &result)
{
    const PIActionReferenceProcs *references = PSReferenceSuite();
    const PIActionControlProcs *control = PSControlSuite();
    PSReferenceHolder reference;
    PS_CHECK(references->Make(reference.out()));
    PS_CHECK(references->PutProperty(reference.get(), kPSClassProperty, key));
    PS_CHECK(addForm(reference.get()));
    return PSStatus(control->Get(result.out(), reference.get()));
}

AddForm targetOf(PIType cls)
{
    return [cls](PIActionReference reference) {
        return int32_t(PSReferenceSuite()->PutEnumerated(reference, cls, kPSTypeOrdinal, kPSEnumTarget));
    };
}

AddForm layerForm(int32_t layer)
{
    return [layer](PIActionReference reference) { return PSPutLayerReference(reference, layer); };
}

int32_t readInteger(PIType key, const AddForm &form, int32_t &out)
{
    PSDescriptorHolder result;
    PS_CHECK(getProperty(key, form, result));
    return PSStatus(PSDescriptorSuite()->GetInteger(result.get(), key, &out));
}

int32_t readBoolean(PIType key, const AddForm &form, bool &out)
{
    PSDescriptorHolder result;
    PS_CHECK(getProperty(key, form, result));
    uint8_t value = 0;
    PS_CHECK(PSDescriptorSuite()->GetBoolean(result.get(), key, &value));
    out = value != 0;
    return 0;
}

int32_t readText(PIType key, const AddForm &form, std::string &out)
{
    PSDescriptorHolder result;
    PS_CHECK(getProperty(key, form, result));
    return PSGetText(result.get(), key, out);
}

}  // namespace

int32_t PSTypeID(const char *stringID, PIType &outType)
{
    return PSStatus(PSControlSuite()->StringIDToTypeID(stringID, &outType));
}

int32_t PSGetTargetLayerID(int32_t &outLayerID) noexcept
{
    outLayerID = 0;
    return PSGuard([&] { return readInteger(kPSKeyLayerID, targetOf(kPSClassLayer), outLayerID); });
}

int32_t PSGetLayerCount(int32_t &outCount) noexcept
{
    outCount = 0;
    return PSGuard([&] { return readInteger(kPSKeyLayerCount, targetOf(kPSClassDocument), outCount); });
}

int32_t PSGetLayerIDByIndex(int32_t index, int32_t &outLayerID) noexcept
{
    outLayerID = -1;
    return PSGuard([&] {
        const AddForm byIndex = [index](PIActionReference reference) {
            return int32_t(PSReferenceSuite()->PutIndex(reference, kPSClassLayer, uint32_t(index)));
        };
        return readInteger(kPSKeyLayerID, byIndex, outLayerID);
    });
}

int32_t PSGetLayerName(std::string &outName, int32_t layer) noexcept
{
    return PSGuard([&] { return readText(kPSKeyName, layerForm(layer), outName); });
}

int32_t PSIsBackgroundLayer(bool &outFlag, int32_t layer) noexcept
{
    return PSGuard([&] { return readBoolean(kPSPropertyBackground, layerForm(layer), outFlag); });
}

int32_t PSIsLayerVisible(bool &outFlag, int32_t layer) noexcept
{
    return PSGuard([&] { return readBoolean(kPSKeyVisible, layerForm(layer), outFlag); });
}

int32_t PSIsLayerSectionBoundary(bool &outFlag, int32_t layer) noexcept
{
    outFlag = false;
    return PSGuard([&]() -> int32_t {
        PIType section = 0;
        PIType start = 0;
        PIType end = 0;
        PS_CHECK(PSTypeID("layerSection", section));
        PS_CHECK(PSTypeID("layerSectionStart", start));
        PS_CHECK(PSTypeID("layerSectionEnd", end));
        PSDescriptorHolder result;
        PS_CHECK(getProperty(section, layerForm(layer), result));
        PIType type = 0;
        PIType value = 0;
        PS_CHECK(PSDescriptorSuite()->GetEnumerated(result.get(), section, &type, &value));
        outFlag = value == start || value == end;
        return 0;
    });
}

int32_t PSIsTargetSmartObject(bool &outFlag) noexcept
{
    return PSGuard([&]() -> int32_t {
        const PIActionDescriptorProcs *descriptors = PSDescriptorSuite();
        PIType smartObject = 0;
        PS_CHECK(PSTypeID("smartObject", smartObject));
        PSDescriptorHolder result;
        PS_CHECK(getProperty(smartObject, targetOf(kPSClassLayer), result));
        uint32_t count = 0;
        PS_CHECK(descriptors->GetCount(result.get(), &count));
        bool found = false;
        for (uint32_t i = 0; i < count; ++i) {
            PIType key = 0;
            PIType type = 0;
            PS_CHECK(descriptors->GetKey(result.get(), i, &key));
            PS_CHECK(descriptors->GetType(result.get(), key, &type));
            if (key == smartObject && type == kPSTypeObject)
                found = true;
        }
        outFlag = found;
        return 0;
    });
}

uint32_t PSImageModeBit(PIType mode, int32_t depth)
{
    struct Row {
        PIType mode;
        uint32_t bits[3];  // depth / 8 of 1, 2, 4
    };
    static constexpr Row kRows[] = {
        {PIFourCC("Gryc"), {0x2, 0x400, 0x20000}},
        {PIFourCC("RGBC"), {0x8, 0x800, 0x10000}},
        {PIFourCC("ECMY"), {0x10, 0x2000, 0}},
        {PIFourCC("Dtn "), {0x100, 0x8000, 0}},
        {PIFourCC("LbCl"), {0x200, 0x1000, 0}},
    };
    int column = -1;
    switch (depth / 8) {
    case 1: column = 0; break;
    case 2: column = 1; break;
    case 4: column = 2; break;
    default: return 0;
    }
    for (const Row &row : kRows)
        if (row.mode == mode)
            return row.bits[column];
    return 0;
}

int32_t PSGetDocumentModeBit(uint32_t &outBit) noexcept
{
    outBit = 0;
    return PSGuard([&]() -> int32_t {
        const PIActionDescriptorProcs *descriptors = PSDescriptorSuite();
        PIType type = 0;
        PIType mode = 0;
        {
            PSDescriptorHolder result;
            PS_CHECK(getProperty(kPSKeyMode, targetOf(kPSClassDocument), result));
            PS_CHECK(descriptors->GetEnumerated(result.get(), kPSKeyMode, &type, &mode));
        }
        int32_t depth = 0;
        PS_CHECK(readInteger(kPSKeyDepth, targetOf(kPSClassDocument), depth));
        outBit = PSImageModeBit(mode, depth);
        return 0;
    });
}

int32_t PSGetHostName(std::string &outName) noexcept
{
    return PSGuard([&] { return readText(kPSKeyHostName, targetOf(kPSClassApplication), outName); });
}

bool PSIsElementsHost() noexcept
{
    std::string name;
    PSGetHostName(name);
    return name.find("Elements") != std::string::npos;
}

int32_t PSReadHostVersion() noexcept
{
    return PSGuard([&]() -> int32_t {
        const PIActionDescriptorProcs *descriptors = PSDescriptorSuite();
        PIType hostVersion = 0;
        PS_CHECK(PSTypeID("hostVersion", hostVersion));
        PSDescriptorHolder result;
        PS_CHECK(getProperty(hostVersion, targetOf(kPSClassApplication), result));
        PSDescriptorHolder version;
        PIType objectClass = 0;
        PS_CHECK(descriptors->GetObject(result.get(), hostVersion, &objectClass, version.out()));
        for (const PIType key : {PIFourCC("VrsM"), PIFourCC("VrsN"), PIFourCC("VrsF")}) {
            int32_t value = 0;
            PS_CHECK(descriptors->GetInteger(version.get(), key, &value));
        }
        return 0;
    });
}
