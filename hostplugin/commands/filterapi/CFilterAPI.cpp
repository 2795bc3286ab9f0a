#include "hostplugin/commands/filterapi/CFilterAPI.h"

#include "hostplugin/commands/filterapi/PSRunHandles.h"
#include "hostplugin/filter/PSSuites.h"
#include "hostplugin/filter/PSUtilities.h"
#include "hostplugin/scripting/PSScripting.h"
#include "platform/document/ZNDoc.h"
#include "platform/document/ZNLayer.h"

#include <new>

struct CFilterAPI::Command {
    int32_t number = 0;
    ZNDocRef doc = nullptr;
    int32_t pluginType = 0;
    int32_t selectionDoc = 0;
    int32_t layerKind = 0;
    CFStringRef name = nullptr;
    int32_t hostLayer = 0;
    int32_t target = 0;
    int32_t fillMode = 0;
    int32_t index = 0;
    int32_t layerID = 0;
    bool mask = false;
};

namespace {

// Runs a document-builder operation; an allocation failure is the host's
// out-of-memory status, a host suite that cannot be had -1.
template <class Body>
int32_t guarded(Body &&body) noexcept
{
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return kPIErrMemFull;
    } catch (...) {
        return -1;
    }
}

}  // namespace

CFilterAPI::~CFilterAPI()
{
    SetHiddenFilterName(nullptr);
    SetHiddenSelectionName(nullptr);
}

void CFilterAPI::SetHiddenFilterName(CFStringRef name)
{
    if (name)
        CFRetain(name);
    if (mHiddenFilterName)
        CFRelease(mHiddenFilterName);
    mHiddenFilterName = name;
}

void CFilterAPI::SetHiddenSelectionName(CFStringRef name)
{
    if (name)
        CFRetain(name);
    if (mHiddenSelectionName)
        CFRelease(mHiddenSelectionName);
    mHiddenSelectionName = name;
}

// With host records the builder's own result is returned: a failed
// write-back must not read as a success.
int32_t CFilterAPI::InitDocument(ZNDocRef doc, int32_t pluginType, int32_t selectionDoc) noexcept
{
    if (hostRecords)
        return guarded([&] { return hostRecords->BuildDocument(doc, pluginType, selectionDoc != 0); });
    Command command;
    command.number = kPSCommandInitDocument;
    command.doc = doc;
    command.pluginType = pluginType;
    command.selectionDoc = selectionDoc;
    return send(command);
}

int32_t CFilterAPI::AddLayer(ZNDocRef doc, int32_t layerKind, CFStringRef name, int32_t hostLayer, int32_t target,
                             int32_t fillMode, int32_t index) noexcept
{
    if (hostRecords)
        return guarded([&] {
            return hostRecords->AddLayer(doc, name, uint32_t(hostLayer), layerKind, target != 0, fillMode, index);
        });
    Command command;
    command.number = kPSCommandAddLayer;
    command.doc = doc;
    command.layerKind = layerKind;
    command.name = name;
    command.hostLayer = hostLayer;
    command.target = target;
    command.fillMode = fillMode;
    command.index = index;
    return send(command);
}

int32_t CFilterAPI::WriteLayer(ZNDocRef doc, int32_t layerID, bool mask) noexcept
{
    if (hostRecords)
        return guarded([&] { return hostRecords->WriteLayerPixels(doc, uint32_t(layerID), mask); });
    Command command;
    command.number = kPSCommandWriteLayer;
    command.doc = doc;
    command.layerID = layerID;
    command.mask = mask;
    return send(command);
}

int32_t CFilterAPI::WriteAlphaChannels(ZNDocRef doc) noexcept
{
    if (hostRecords)
        return guarded([&] { return hostRecords->WriteAlphaChannels(doc); });
    Command command;
    command.number = kPSCommandWriteAlphaChannels;
    command.doc = doc;
    return send(command);
}

int32_t CFilterAPI::WriteSelection(ZNDocRef doc) noexcept
{
    if (hostRecords)
        return guarded([&] { return hostRecords->WriteNewSelection(doc); });
    Command command;
    command.number = kPSCommandWriteSelection;
    command.doc = doc;
    return send(command);
}

int32_t CFilterAPI::WriteSelectionPath(ZNDocRef doc) noexcept
{
    if (hostRecords)
        return guarded([&] { return hostRecords->WriteSelectionPath(doc); });
    Command command;
    command.number = kPSCommandWriteSelectionPath;
    command.doc = doc;
    return send(command);
}

int32_t CFilterAPI::send(const Command &command) noexcept
{
    return guarded([&]() -> int32_t {
        const PIActionDescriptorProcs *descriptors = PSDescriptorSuite();
        PSDescriptorHolder descriptor;
        if (const PIOSErr status = descriptors->Make(descriptor.out()))
            return PSStatus(status);

        // Commands that read or write one host layer select it first and
        // remember the layer the user had selected.
        int32_t noted = 0;
        if (command.number == kPSCommandAddLayer) {
            PSGetTargetLayerID(noted);
            PSSelectLayer(command.hostLayer);
        } else if (command.number == kPSCommandWriteLayer) {
            PSGetTargetLayerID(noted);
            if (ZNLayerRef layer = command.doc ? ZNDocGetLayerWithID(command.doc, uint32_t(command.layerID)) : nullptr)
                PSSelectLayer(int32_t(ZNLayerGetPSLayerID(layer)));
        }

        // Registered only while the command is played.
        const PSRunHandle doc(command.doc, PSRunObjectKind::Document);
        const PSRunHandle name(command.name, PSRunObjectKind::Name);
        PIActionDescriptor d = descriptor.get();
        int32_t status = PSStatus(descriptors->PutInteger(d, kPSKeyCommand, command.number));
        switch (command.number) {
        case kPSCommandInitDocument:
            status |= PSStatus(descriptors->PutInteger(d, kPSKeySelectionDoc, command.selectionDoc));
            status |= PSStatus(descriptors->PutLargeInteger(d, kPSKeyDocument, doc.value()));
            status |= PSStatus(descriptors->PutInteger(d, kPSKeyPluginType, command.pluginType));
            break;
        case kPSCommandAddLayer:
            status |= PSStatus(descriptors->PutInteger(d, kPSKeyHostLayer, command.hostLayer));
            status |= PSStatus(descriptors->PutInteger(d, kPSKeyLayerKind, command.layerKind));
            status |= PSStatus(descriptors->PutInteger(d, kPSKeyLayerIndex, command.index));
            status |= PSStatus(descriptors->PutInteger(d, kPSKeyLayerTarget, command.target));
            status |= PSStatus(descriptors->PutInteger(d, kPSKeyFillMode, command.fillMode));
            status |= PSStatus(descriptors->PutLargeInteger(d, kPSKeyDocument, doc.value()));
            status |= PSStatus(descriptors->PutLargeInteger(d, kPSKeyLayerName, name.value()));
            break;
        case kPSCommandWriteLayer:
            status |= PSStatus(descriptors->PutInteger(d, kPSKeyDocLayerID, command.layerID));
            status |= PSStatus(descriptors->PutInteger(d, kPSKeyLayerMask, command.mask ? 1 : 0));
            status |= PSStatus(descriptors->PutLargeInteger(d, kPSKeyDocument, doc.value()));
            break;
        default:
            status |= PSStatus(descriptors->PutLargeInteger(d, kPSKeyDocument, doc.value()));
            break;
        }

        int32_t result = status;
        bool played = false;
        if (status == 0) {
            const PIType event = command.number <= kPSCommandWriteAlphaChannels ? hiddenFilterEvent
                                                                                 : hiddenSelectionEvent;
            result = PSPlaySilently(event, d);
            played = true;
        }
        if (command.number == kPSCommandAddLayer && noted != 0)
            PSSelectLayer(noted);
        else if (command.number == kPSCommandWriteLayer && played)
            PSSelectLayer(noted);
        return result;
    });
}

// --- The executor ---------------------------------------------------------------------------------

namespace {

int32_t execute(CDocBuilder &records, PIActionDescriptor d)
{
    const PIActionDescriptorProcs *descriptors = PSDescriptorSuite();
    int32_t command = 0;
    if (const PIOSErr status = descriptors->GetInteger(d, kPSKeyCommand, &command))
        return PSStatus(status);
    if (command < kPSCommandInitDocument || command > kPSCommandWriteSelectionPath)
        return 0;

    int64_t docValue = 0;
    ZNDocRef doc = nullptr;
    const auto lookUpDocument = [&]() {
        doc = static_cast<ZNDocRef>(const_cast<void *>(PSLookupRunObject(docValue, PSRunObjectKind::Document)));
        return doc != nullptr;
    };

    switch (command) {
    case kPSCommandInitDocument: {
        int32_t pluginType = 0;
        int32_t selectionDoc = 0;
        uint8_t hasSelectionDoc = 0;
        if (const PIOSErr status = descriptors->GetLargeInteger(d, kPSKeyDocument, &docValue))
            return PSStatus(status);
        if (const PIOSErr status = descriptors->GetInteger(d, kPSKeyPluginType, &pluginType))
            return PSStatus(status);
        if (const PIOSErr status = descriptors->HasKey(d, kPSKeySelectionDoc, &hasSelectionDoc))
            return PSStatus(status);
        if (hasSelectionDoc) {
            if (const PIOSErr status = descriptors->GetInteger(d, kPSKeySelectionDoc, &selectionDoc))
                return PSStatus(status);
        }
        if (!lookUpDocument())
            return kPIErrParam;
        return records.BuildDocument(doc, pluginType, selectionDoc != 0);
    }
    case kPSCommandAddLayer: {
        int64_t nameValue = 0;
        int32_t hostLayer = 0;
        int32_t kind = 0;
        int32_t target = 0;
        int32_t fillMode = 0;
        int32_t index = 0;
        int32_t status = PSStatus(descriptors->GetLargeInteger(d, kPSKeyDocument, &docValue));
        status |= PSStatus(descriptors->GetLargeInteger(d, kPSKeyLayerName, &nameValue));
        status |= PSStatus(descriptors->GetInteger(d, kPSKeyHostLayer, &hostLayer));
        status |= PSStatus(descriptors->GetInteger(d, kPSKeyLayerKind, &kind));
        status |= PSStatus(descriptors->GetInteger(d, kPSKeyLayerTarget, &target));
        status |= PSStatus(descriptors->GetInteger(d, kPSKeyFillMode, &fillMode));
        status |= PSStatus(descriptors->GetInteger(d, kPSKeyLayerIndex, &index));
        if (status != 0)
            return status;
        if (!lookUpDocument())
            return kPIErrParam;
        // No name (0) lets the builder name the layer; any other value
        // must be one this run handed out.
        CFStringRef name = nullptr;
        if (nameValue != 0) {
            name = static_cast<CFStringRef>(PSLookupRunObject(nameValue, PSRunObjectKind::Name));
            if (!name)
                return kPIErrParam;
        }
        return records.AddLayer(doc, name, uint32_t(hostLayer), kind, target != 0, fillMode, index);
    }
    case kPSCommandWriteLayer: {
        int32_t layerID = 0;
        int32_t mask = 0;
        int32_t status = PSStatus(descriptors->GetLargeInteger(d, kPSKeyDocument, &docValue));
        status |= PSStatus(descriptors->GetInteger(d, kPSKeyDocLayerID, &layerID));
        if (status != 0)
            return status;
        if (descriptors->GetInteger(d, kPSKeyLayerMask, &mask) != 0)
            mask = 0;
        if (!lookUpDocument())
            return kPIErrParam;
        return records.WriteLayerPixels(doc, uint32_t(layerID), mask != 0);
    }
    default: {
        if (const PIOSErr status = descriptors->GetLargeInteger(d, kPSKeyDocument, &docValue))
            return PSStatus(status);
        if (!lookUpDocument())
            return kPIErrParam;
        if (command == kPSCommandWriteAlphaChannels)
            return records.WriteAlphaChannels(doc);
        if (command == kPSCommandWriteSelection)
            return records.WriteNewSelection(doc);
        return records.WriteSelectionPath(doc);
    }
    }
}

}  // namespace

int32_t PSExecuteFilterCommand(CDocBuilder *block) noexcept
{
    return guarded([&]() -> int32_t {
        PSLogBuildBanner("RemotePluginProxy");
        if (!block)
            return kPIErrParam;
        PIDescriptorParameters *parameters = nullptr;
        if (block->filterRecord)
            parameters = block->filterRecord->descriptorParameters;
        else if (block->selectionRecord)
            parameters = block->selectionRecord->descriptorParameters;
        if (!parameters || !parameters->descriptor)
            return kPIErrParam;
        return execute(*block, parameters->descriptor);
    });
}
