#pragma once

// The plug-in's one way to the host's callback suites: each suite is
// acquired on first use through the basic suite of the current entry call
// and cached process-wide until PSReleaseSuites gives it back. A suite that
// cannot be obtained raises PSSuiteError inside the plug-in; the callers
// catch it (no exception ever leaves a function the host calls) and report
// by the result convention:
//   0                 every host call succeeded,
//   the host status   the first host call that failed (widened with sign),
//   -1                any other failure, a suite that cannot be had among them.
//
// Host thread only; the cache has no lock.

#include "platform/filterplugin/FilterPluginAPI.h"

#include <cstdint>
#include <exception>
#include <string>

// One host suite: constant identifier and version, the host's table once
// acquired (null before and after), and the status of the last attempt.
struct PSSuite {
    const char *identifier;
    int32_t version;
    const void *table;
    int32_t status;
};

// A suite that could not be obtained; status is the host's refusal or
// 'Parm' when there was no basic suite to ask.
class PSSuiteError : public std::exception
{
public:
    explicit PSSuiteError(uint32_t status) : mStatus(status) {}
    uint32_t status() const { return mStatus; }
    const char *what() const noexcept override { return "host suite unavailable"; }

private:
    uint32_t mStatus;
};

// The suite handles (process-wide).
extern PSSuite gPSActionDescriptorSuite;
extern PSSuite gPSActionReferenceSuite;
extern PSSuite gPSActionControlSuite;
extern PSSuite gPSZStringSuite;
extern PSSuite gPSHandleSuite;
extern PSSuite gPSPropertySuite;
extern PSSuite gPSUIHooksSuite;
extern PSSuite gPSChannelPortsSuite;
extern PSSuite gPSAccessSuite;

// The table of a suite, acquiring it when needed; raises PSSuiteError.
const void *PSAcquire(PSSuite &suite);
const PIActionDescriptorProcs *PSDescriptorSuite();
const PIActionReferenceProcs *PSReferenceSuite();
const PIActionControlProcs *PSControlSuite();
const PIZStringProcs *PSZStringSuite();
const PIHandleSuiteProcs *PSHandleSuite();
const PIPropertySuiteProcs *PSPropertySuite();
const PIUIHooksProcs *PSUIHooksSuite();
const PIChannelPortsProcs *PSChannelPortsSuite();
const PIAccessProcs *PSAccessSuite();

// Gives every acquired suite back to the host and empties its table; a
// suite stays cached when no basic suite is known. Never raises. The
// entries call it around filter calls and when the host announces that it
// unloads the library; the library stays mapped after that (see its
// link options), so nothing calls the host from a process-exit hook.
void PSReleaseSuites() noexcept;

// A host status widened to 32 bits with its sign.
inline int32_t PSStatus(PIOSErr status) { return int32_t(status); }

// Runs body (which returns an int by the convention) and turns anything it
// raises into -1.
template <class Body>
int32_t PSGuard(Body &&body) noexcept
{
    try {
        return body();
    } catch (...) {
        return -1;
    }
}

// Owners of one host descriptor or reference: freed through its suite at
// the end of the holder's life when set and owned. Releasing never raises;
// when the suite cannot be had, the object is left to the host.
class PSDescriptorHolder
{
public:
    PSDescriptorHolder() = default;
    ~PSDescriptorHolder() { reset(); }
    PSDescriptorHolder(const PSDescriptorHolder &) = delete;
    PSDescriptorHolder &operator=(const PSDescriptorHolder &) = delete;

    void reset() noexcept;
    PIActionDescriptor get() const { return handle; }
    PIActionDescriptor *out() { return &handle; }

    PIActionDescriptor handle = nullptr;
    bool owned = true;
};

class PSReferenceHolder
{
public:
    PSReferenceHolder() = default;
    ~PSReferenceHolder() { reset(); }
    PSReferenceHolder(const PSReferenceHolder &) = delete;
    PSReferenceHolder &operator=(const PSReferenceHolder &) = delete;

    void reset() noexcept;
    PIActionReference get() const { return handle; }
    PIActionReference *out() { return &handle; }

    PIActionReference handle = nullptr;
    bool owned = true;
};

// Four-character codes of the layer specifier and the text key.
inline constexpr PIType kPSClassLayer = PIFourCC("Lyr ");
inline constexpr PIType kPSTypeOrdinal = PIFourCC("Ordn");
inline constexpr PIType kPSEnumTarget = PIFourCC("Trgt");
inline constexpr PIType kPSPropertyBackground = PIFourCC("Bckg");
inline constexpr PIType kPSKeyPlst = PIFourCC("Plst");

// Appends the Z-string under key to text as UTF-8, each 16-bit unit
// encoded by itself (surrogate halves become three-byte sequences).
int32_t PSGetText(PIActionDescriptor descriptor, PIType key, std::string &text) noexcept;
// Stores the UTF-8 text (up to its terminating zero) as a Z-string under
// 'Plst'. Sequences of one to three bytes are decoded; four-byte characters
// and stray continuation bytes are dropped.
int32_t PSPutPlst(PIActionDescriptor descriptor, const char *text) noexcept;

// The layer specifier: below 0 the target layer, 0 and 1 the background,
// above 1 the host layer with that identifier. Adds its reference form and
// returns that call's host status; raises PSSuiteError when the reference
// suite cannot be had.
int32_t PSPutLayerReference(PIActionReference reference, int32_t layer);

// The UTF-8 conversions of PSGetText and PSPutPlst on plain buffers.
void PSAppendUnitsAsUTF8(const uint16_t *units, size_t count, std::string &text);
std::u16string PSUnitsFromUTF8(const char *text);
