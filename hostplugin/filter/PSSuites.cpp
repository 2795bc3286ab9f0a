#include "hostplugin/filter/PSSuites.h"

#include "hostplugin/filter/PSProcessState.h"

#include <memory>
#include <vector>

PSSuite gPSActionDescriptorSuite{kPIActionDescriptorSuite, kPIActionDescriptorSuiteVersion, nullptr, 0};
PSSuite gPSActionReferenceSuite{kPIActionReferenceSuite, kPIActionReferenceSuiteVersion, nullptr, 0};
PSSuite gPSActionControlSuite{kPIActionControlSuite, kPIActionControlSuiteVersion, nullptr, 0};
PSSuite gPSZStringSuite{kPIZStringSuite, kPIZStringSuiteVersion, nullptr, 0};
PSSuite gPSHandleSuite{kPIHandleSuite, kPIHandleSuiteVersion, nullptr, 0};
PSSuite gPSPropertySuite{kPIPropertySuite, kPIPropertySuiteVersion, nullptr, 0};
PSSuite gPSUIHooksSuite{kPIUIHooksSuite, kPIUIHooksSuiteVersion, nullptr, 0};
PSSuite gPSChannelPortsSuite{kPIChannelPortsSuite, kPIChannelPortsSuiteVersion, nullptr, 0};
PSSuite gPSAccessSuite{kPIAccessSuite, kPIAccessSuiteVersion, nullptr, 0};

namespace {

PSSuite *const kAllSuites[] = {&gPSActionDescriptorSuite, &gPSActionReferenceSuite, &gPSActionControlSuite,
                               &gPSZStringSuite, &gPSHandleSuite, &gPSPropertySuite, &gPSUIHooksSuite,
                               &gPSChannelPortsSuite, &gPSAccessSuite};

// Releases the Z-string at the end of its scope.
struct ZStringOwner {
    const PIZStringProcs *suite = nullptr;
    PIZString string = nullptr;
    ~ZStringOwner()
    {
        if (string && suite && suite->Release)
            suite->Release(string);
    }
};

// The longest Z-string taken from the host (in 16-bit units): a length
// beyond it is a broken answer, not text.
constexpr size_t kMaxZStringUnits = size_t(1) << 24;

}  // namespace

const void *PSAcquire(PSSuite &suite)
{
    if (suite.table)
        return suite.table;
    PIBasicSuite *basic = PSGetBasicSuite();
    if (!basic || !basic->AcquireSuite) {
        suite.status = kPIErrBadParameters;
        throw PSSuiteError(uint32_t(suite.status));
    }
    const void *table = nullptr;
    suite.status = basic->AcquireSuite(suite.identifier, suite.version, &table);
    if (suite.status != 0 || !table) {
        // A host that claims success without a table cannot be used either;
        // the table stays null so that the next use asks again.
        if (suite.status == 0)
            suite.status = -1;
        throw PSSuiteError(uint32_t(suite.status));
    }
    suite.table = table;
    return table;
}

const PIActionDescriptorProcs *PSDescriptorSuite()
{
    return static_cast<const PIActionDescriptorProcs *>(PSAcquire(gPSActionDescriptorSuite));
}
const PIActionReferenceProcs *PSReferenceSuite()
{
    return static_cast<const PIActionReferenceProcs *>(PSAcquire(gPSActionReferenceSuite));
}
const PIActionControlProcs *PSControlSuite()
{
    return static_cast<const PIActionControlProcs *>(PSAcquire(gPSActionControlSuite));
}
const PIZStringProcs *PSZStringSuite() { return static_cast<const PIZStringProcs *>(PSAcquire(gPSZStringSuite)); }
const PIHandleSuiteProcs *PSHandleSuite()
{
    return static_cast<const PIHandleSuiteProcs *>(PSAcquire(gPSHandleSuite));
}
const PIPropertySuiteProcs *PSPropertySuite()
{
    return static_cast<const PIPropertySuiteProcs *>(PSAcquire(gPSPropertySuite));
}
const PIUIHooksProcs *PSUIHooksSuite() { return static_cast<const PIUIHooksProcs *>(PSAcquire(gPSUIHooksSuite)); }
const PIChannelPortsProcs *PSChannelPortsSuite()
{
    return static_cast<const PIChannelPortsProcs *>(PSAcquire(gPSChannelPortsSuite));
}
const PIAccessProcs *PSAccessSuite() { return static_cast<const PIAccessProcs *>(PSAcquire(gPSAccessSuite)); }

void PSReleaseSuites() noexcept
{
    PIBasicSuite *basic = PSGetBasicSuite();
    if (!basic || !basic->ReleaseSuite)
        return;
    for (PSSuite *suite : kAllSuites) {
        if (!suite->table)
            continue;
        basic->ReleaseSuite(suite->identifier, suite->version);
        suite->table = nullptr;
    }
}

// --- Holders -----------------------------------------------------------------------

void PSDescriptorHolder::reset() noexcept
{
    if (handle && owned) {
        try {
            const PIActionDescriptorProcs *suite = PSDescriptorSuite();
            if (suite->Free)
                suite->Free(handle);
        } catch (...) {
            // Without the suite the descriptor stays with the host.
        }
    }
    handle = nullptr;
    owned = true;
}

void PSReferenceHolder::reset() noexcept
{
    if (handle && owned) {
        try {
            const PIActionReferenceProcs *suite = PSReferenceSuite();
            if (suite->Free)
                suite->Free(handle);
        } catch (...) {
        }
    }
    handle = nullptr;
    owned = true;
}

// --- Text ------------------------------------------------------------------------------

void PSAppendUnitsAsUTF8(const uint16_t *units, size_t count, std::string &text)
{
    for (size_t i = 0; i < count && units[i] != 0; ++i) {
        const uint32_t u = units[i];
        if (u < 0x80) {
            text.push_back(char(u));
        } else if (u < 0x800) {
            text.push_back(char(0xC0 | (u >> 6)));
            text.push_back(char(0x80 | (u & 0x3F)));
        } else {
            text.push_back(char(0xE0 | (u >> 12)));
            text.push_back(char(0x80 | ((u >> 6) & 0x3F)));
            text.push_back(char(0x80 | (u & 0x3F)));
        }
    }
}

std::u16string PSUnitsFromUTF8(const char *text)
{
    std::u16string units;
    if (!text)
        return units;
    const auto *p = reinterpret_cast<const uint8_t *>(text);
    while (*p) {
        const uint8_t lead = *p++;
        if (lead < 0x80) {
            units.push_back(char16_t(lead));
        } else if (lead >= 0xC0 && lead <= 0xDF) {
            // A sequence cut short by the end of the text ends the text: the
            // terminating zero is never read past.
            if (!p[0])
                break;
            units.push_back(char16_t(((lead & 0x1F) << 6) | (p[0] & 0x3F)));
            p += 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            if (!p[0] || !p[1])
                break;
            units.push_back(char16_t((((uint32_t(lead) << 6) | (p[0] & 0x3F)) << 6) | (p[1] & 0x3F)));
            p += 2;
        }
        // Continuation bytes met as a lead and four-byte leads give nothing.
    }
    return units;
}

int32_t PSGetText(PIActionDescriptor descriptor, PIType key, std::string &text) noexcept
{
    return PSGuard([&]() -> int32_t {
        const PIActionDescriptorProcs *descriptors = PSDescriptorSuite();
        ZStringOwner zstring;
        zstring.suite = PSZStringSuite();
        if (!descriptors->GetZString || !zstring.suite->LengthAsUnicodeCString || !zstring.suite->AsUnicodeCString)
            return -1;
        if (const PIOSErr status = descriptors->GetZString(descriptor, key, &zstring.string))
            return PSStatus(status);
        if (!zstring.string)
            return -1;
        size_t length = 0;
        if (const PISPErr status = zstring.suite->LengthAsUnicodeCString(zstring.string, &length))
            return status;
        if (length > kMaxZStringUnits)
            return -1;
        // One unit more than the host asked for, zeroed, so that the text
        // always ends inside the buffer; the host is told the size.
        std::vector<uint16_t> buffer(length + 1, 0);
        if (length > 0) {
            if (const PISPErr status = zstring.suite->AsUnicodeCString(zstring.string, buffer.data(), length, 1))
                return status;
        }
        PSAppendUnitsAsUTF8(buffer.data(), length, text);
        return 0;
    });
}

int32_t PSPutPlst(PIActionDescriptor descriptor, const char *text) noexcept
{
    return PSGuard([&]() -> int32_t {
        const PIActionDescriptorProcs *descriptors = PSDescriptorSuite();
        ZStringOwner zstring;
        zstring.suite = PSZStringSuite();
        if (!descriptors->PutZString || !zstring.suite->MakeFromUnicode)
            return -1;
        const std::u16string units = PSUnitsFromUTF8(text);
        if (const PISPErr status = zstring.suite->MakeFromUnicode(reinterpret_cast<const uint16_t *>(units.c_str()),
                                                                   units.size(), &zstring.string))
            return status;
        if (!zstring.string)
            return -1;
        return PSStatus(descriptors->PutZString(descriptor, kPSKeyPlst, zstring.string));
    });
}

int32_t PSPutLayerReference(PIActionReference reference, int32_t layer)
{
    const PIActionReferenceProcs *references = PSReferenceSuite();
    if (layer < 0)
        return references->PutEnumerated ? PSStatus(references->PutEnumerated(reference, kPSClassLayer,
                                                                                kPSTypeOrdinal, kPSEnumTarget))
                                         : -1;
    if (layer <= 1)
        return references->PutProperty
            ? PSStatus(references->PutProperty(reference, kPSClassLayer, kPSPropertyBackground))
            : -1;
    return references->PutIdentifier ? PSStatus(references->PutIdentifier(reference, kPSClassLayer, uint32_t(layer)))
                                     : -1;
}
