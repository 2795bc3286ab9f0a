#pragma once

// The filter plug-in interface between a host image editor and a filter
// plug-in library: the records a host hands to the plug-in's entry points,
// the callback suites the plug-in reaches through the host's basic suite,
// and the channel and pixel-memory descriptions of the channel ports.
//
// Only what the plug-in reads or writes is declared, in a layout of our
// own; the plug-in library and the test host include this one header, so
// both sides always agree. Every function pointer may be null where the
// host does not offer the call. Calls are made on the thread that called
// the entry point.

#include <cstddef>
#include <cstdint>

extern "C" {

// --- Basic values --------------------------------------------------------------

typedef int16_t PIOSErr;   // a host status of the record callbacks: 0 success
typedef int32_t PISPErr;   // a host status of the suites: 0 success
typedef uint32_t PIType;   // a four-character code ('Lyr ', 'Ordn', ...)
typedef int32_t PIFixed;   // 16.16 fixed point
typedef struct PIHandleOpaque *PIHandle;
typedef struct PIPluginRefOpaque *PIPluginRef;

constexpr PIType PIFourCC(const char (&code)[5])
{
    return (PIType(uint8_t(code[0])) << 24) | (PIType(uint8_t(code[1])) << 16) | (PIType(uint8_t(code[2])) << 8)
        | PIType(uint8_t(code[3]));
}

// Host status codes the plug-in answers with.
enum : int32_t {
    kPIErrParam = -50,
    kPIErrUserCanceled = -128,
    kPIErrFilterBadMode = -30101,
    kPIErrMemFull = -108,
    kPIErrBadParameters = 0x5061726D,  // 'Parm'
};

// 16-bit and 32-bit rectangles: right and bottom exclusive.
struct PIRect16 {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

struct PIRect32 {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
};

struct PIPoint16 {
    int16_t v;
    int16_t h;
};

struct PIPoint32 {
    int32_t v;
    int32_t h;
};

// Host image modes of the records' image-mode fields.
enum : int16_t {
    kPIModeBitmap = 0,
    kPIModeGrayScale = 1,
    kPIModeIndexedColor = 2,
    kPIModeRGBColor = 3,
    kPIModeCMYKColor = 4,
    kPIModeHSLColor = 5,
    kPIModeHSBColor = 6,
    kPIModeMultichannel = 7,
    kPIModeDuotone = 8,
    kPIModeLabColor = 9,
    kPIModeGray16 = 10,
    kPIModeRGB48 = 11,
    kPIModeLab48 = 12,
    kPIModeCMYK64 = 13,
    kPIModeDeepMultichannel = 14,
    kPIModeDuotone16 = 15,
    kPIModeRGB96 = 16,
    kPIModeGray32 = 17,
};

// Entry-point selectors of the filter and selection records.
enum : int16_t {
    kPIFilterSelectorAbout = 0,
    kPIFilterSelectorParameters = 1,
    kPIFilterSelectorPrepare = 2,
    kPIFilterSelectorStart = 3,
    kPIFilterSelectorContinue = 4,
    kPIFilterSelectorFinish = 5,
    kPISelectionSelectorExecute = 1,
};

// --- Basic suite ---------------------------------------------------------------

// The host's root suite: every other suite is acquired and released through
// it by name and version. IsEqual answers non-zero for equal C strings.
struct PIBasicSuite {
    PISPErr (*AcquireSuite)(const char *name, int32_t version, const void **suite);
    PISPErr (*ReleaseSuite)(const char *name, int32_t version);
    int32_t (*IsEqual)(const char *token1, const char *token2);
    PISPErr (*AllocateBlock)(size_t size, void **block);
    PISPErr (*FreeBlock)(void *block);
    PISPErr (*ReallocateBlock)(void *block, size_t newSize, void **newBlock);
    PISPErr (*Undefined)();
};

// --- Channels and pixel memory --------------------------------------------------

typedef struct PIChannelPortOpaque *PIChannelPort;

// One host channel, linked to the next of its list.
struct PIChannelDesc {
    int32_t minVersion;
    int32_t maxVersion;
    PIChannelDesc *next;
    PIChannelPort port;       // read port
    PIRect32 bounds;
    int32_t depth;            // bits per sample
    PIPoint32 tileSize;       // v: height, h: width
    PIPoint32 tileOrigin;
    uint8_t target;
    uint8_t shown;
    int16_t channelType;      // the host's channel type
    void *contextInfo;
    const char *name;         // the host's name in the system encoding
    PIChannelPort writePort;
    uint32_t alphaID;
    const uint16_t *unicodeName;  // NUL-terminated UTF-16, may be null
    bool isEnabled;
};

// A block of pixel memory the channel ports read into or write from: bits
// from one row to the next, from one sample to the next, the bit offset of
// the first sample and the sample depth.
struct PIPixelMemoryDesc {
    void *data;
    int32_t rowBits;
    int32_t colBits;
    int32_t bitOffset;
    int32_t depth;
};

// One host layer, linked to the next of its document.
struct PILayerDesc {
    int32_t minVersion;
    int32_t maxVersion;
    PILayerDesc *next;
    PIChannelDesc *compositeChannelsList;
    PIChannelDesc *transparency;
    PIChannelDesc *layerMask;
    uint32_t layerID;
    const uint16_t *unicodeLayerName;
    uint32_t layerSectionType;
    uint32_t isPixelBased;
};

// The host's description of the open document.
struct PIDocumentDesc {
    int32_t minVersion;
    int32_t maxVersion;
    int32_t imageMode;
    int32_t depth;
    PIRect32 bounds;
    PIFixed hResolution;
    PIFixed vResolution;
    uint8_t redLUT[256];
    uint8_t greenLUT[256];
    uint8_t blueLUT[256];
    PIChannelDesc *targetCompositeChannels;
    PIChannelDesc *targetTransparency;
    PIChannelDesc *targetLayerMask;
    PIChannelDesc *mergedCompositeChannels;
    PIChannelDesc *mergedTransparency;
    PIChannelDesc *alphaChannels;
    PIChannelDesc *selection;
    void *iCCProfileData;
    int32_t iCCProfileSize;
    int32_t compositeChannelCount;
    int32_t layerCount;
    int32_t alphaChannelCount;
    PILayerDesc *layersDescriptor;
};

// --- Scripting parameters ----------------------------------------------------------

typedef struct PIActionDescriptorOpaque *PIActionDescriptor;
typedef struct PIActionReferenceOpaque *PIActionReference;
typedef struct PIActionListOpaque *PIActionList;
typedef struct PIZStringOpaque *PIZString;

// What the host recorded for the plug-in and how it plays it back.
struct PIDescriptorParameters {
    int16_t descriptorParametersVersion;
    int16_t playInfo;
    int16_t recordInfo;
    PIActionDescriptor descriptor;
};

// --- Record callbacks ------------------------------------------------------------------

typedef PIOSErr (*PIAdvanceStateProc)();
typedef int32_t (*PITestAbortProc)();
typedef void (*PIProgressProc)(int32_t done, int32_t total);

struct PIHandleProcs {
    int16_t handleProcsVersion;
    int16_t numHandleProcs;
    PIHandle (*newProc)(int32_t size);
    void (*disposeProc)(PIHandle handle);
    int32_t (*getSizeProc)(PIHandle handle);
    PIOSErr (*setSizeProc)(PIHandle handle, int32_t newSize);
    char *(*lockProc)(PIHandle handle, uint8_t moveHigh);
    void (*unlockProc)(PIHandle handle);
    void (*recoverSpaceProc)(int32_t size);
    void (*disposeRegularHandleProc)(PIHandle handle);
};

struct PIPropertyProcs {
    int16_t propertyProcsVersion;
    int16_t numPropertyProcs;
    PIOSErr (*getPropertyProc)(PIType signature, PIType key, int32_t index, intptr_t *simpleProperty,
                               PIHandle *complexProperty);
    PIOSErr (*setPropertyProc)(PIType signature, PIType key, int32_t index, intptr_t simpleProperty,
                               PIHandle complexProperty);
};

// The platform data of a record: the host window a plug-in's dialogs
// belong to.
struct PIPlatformData {
    intptr_t hwnd;
};

// Coordinates of documents larger than 30000 pixels a side: a plug-in that
// sets PluginUsing32BitCoordinates works with the 32-bit rectangles.
struct PIBigDocumentData {
    PIPoint32 imageSize32;
    PIRect32 filterRect32;
    PIRect32 inRect32;
    PIRect32 outRect32;
    PIRect32 maskRect32;
    PIPoint32 floatCoord32;
    PIPoint32 wholeSize32;
    uint8_t PluginUsing32BitCoordinates;
};

// --- Filter record ---------------------------------------------------------------------

struct PIFilterRecord {
    int32_t serialNumber;
    PITestAbortProc abortProc;
    PIProgressProc progressProc;
    PIHandle parameters;

    PIPoint16 imageSize;          // v: height, h: width of the whole image
    int16_t planes;               // planes of the image, transparency included
    PIRect16 filterRect;

    int16_t imageMode;
    PIFixed imageHRes;
    PIFixed imageVRes;
    int16_t inTransparencyPlanes;  // transparency planes among the input planes: 0 or 1
    uint8_t haveMask;

    // Input: the host fills inData with planes inLoPlane..inHiPlane of
    // inRect, interleaved, inRowBytes from one row to the next.
    PIRect16 inRect;
    int16_t inLoPlane;
    int16_t inHiPlane;
    void *inData;
    int32_t inRowBytes;
    PIPoint16 inTileSize;          // preferred input tile: v height, h width

    // Output: the host takes outData, laid out like the input, for outRect.
    PIRect16 outRect;
    int16_t outLoPlane;
    int16_t outHiPlane;
    void *outData;
    int32_t outRowBytes;
    PIPoint16 outTileSize;

    PIRect16 maskRect;
    void *maskData;
    int32_t maskRowBytes;

    PIAdvanceStateProc advanceState;
    PIHandleProcs *handleProcs;
    PIPropertyProcs *propertyProcs;
    PIOSErr (*getPropertyObsolete)(PIType signature, PIType key, int32_t index, intptr_t *simpleProperty,
                                   PIHandle *complexProperty);
    PIPlatformData *platformData;
    PIType hostSig;

    PIDescriptorParameters *descriptorParameters;
    PIBasicSuite *sSPBasic;
    void *plugInRef;
    PIDocumentDesc *documentInfo;
    PIHandle iCCprofileData;
    int32_t iCCprofileSize;
    PIBigDocumentData *bigDocumentData;
    int32_t depth;
};

// --- Selection record ---------------------------------------------------------------

struct PISelectionRecord {
    int32_t serialNumber;
    PITestAbortProc abortProc;
    PIProgressProc progressProc;
    PIHandle parameters;
    PIHandle newPath;              // the plug-in's new selection as a path
    int16_t treatment;             // what the host is to do with newPath or newSelection
    int16_t supportedTreatments;
    PIDescriptorParameters *descriptorParameters;
    PIType errorString;
    PIPlatformData *platformData;
    PIBasicSuite *sSPBasic;
    void *plugInRef;
    PIDocumentDesc *documentInfo;
    PIChannelDesc *newSelection;   // the mask list the plug-in writes its selection to
    PIHandleProcs *handleProcs;
    PIPropertyProcs *propertyProcs;
    PIType hostSig;
};

// --- About record and automation message ----------------------------------------------

struct PIAboutRecord {
    void *platformData;   // PIPlatformData
    PIBasicSuite *sSPBasic;
    void *plugInRef;
};

// What the host passes to an automation plug-in's entry.
struct PIAutomationMessage {
    PIPluginRef plugInRef;
    PIBasicSuite *sSPBasic;
    PIDescriptorParameters *actionParameters;
};

// --- The suites ----------------------------------------------------------------------------

// Identifiers and versions of the suites the plug-in acquires.
inline constexpr const char *kPIActionDescriptorSuite = "df135115-c769-11d0-8079-00c04fd7ec47";
inline constexpr int32_t kPIActionDescriptorSuiteVersion = 3;
inline constexpr const char *kPIActionReferenceSuite = "df135117-c769-11d0-8079-00c04fd7ec47";
inline constexpr int32_t kPIActionReferenceSuiteVersion = 3;
inline constexpr const char *kPIActionControlSuite = "bc1e4d70-f953-11d0-8d9f-00c04fd5f7ee";
inline constexpr int32_t kPIActionControlSuiteVersion = 3;
inline constexpr const char *kPIZStringSuite = "AS ZString Suite";
inline constexpr int32_t kPIZStringSuiteVersion = 1;
inline constexpr const char *kPIHandleSuite = "Photoshop Handle Suite for Plug-ins";
inline constexpr int32_t kPIHandleSuiteVersion = 2;
inline constexpr const char *kPIPropertySuite = "Photoshop Property Suite for Plug-ins";
inline constexpr int32_t kPIPropertySuiteVersion = 1;
inline constexpr const char *kPIUIHooksSuite = "Photoshop UIHooks Suite for Plug-ins";
inline constexpr int32_t kPIUIHooksSuiteVersion = 1;
inline constexpr const char *kPIChannelPortsSuite = "Photoshop ChannelPorts Suite for Plug-ins";
inline constexpr int32_t kPIChannelPortsSuiteVersion = 3;
inline constexpr const char *kPIAccessSuite = "SP Access Suite";
inline constexpr int32_t kPIAccessSuiteVersion = 3;

typedef PIType PIDescriptorClassID;
typedef PIType PIDescriptorKeyID;
typedef PIType PIDescriptorTypeID;
typedef PIType PIDescriptorEnumTypeID;
typedef PIType PIDescriptorEnumID;
typedef PIType PIDescriptorEventID;

struct PIActionDescriptorProcs {
    PIOSErr (*Make)(PIActionDescriptor *descriptor);
    PIOSErr (*Free)(PIActionDescriptor descriptor);
    PIOSErr (*GetType)(PIActionDescriptor descriptor, PIDescriptorKeyID key, PIDescriptorTypeID *type);
    PIOSErr (*GetKey)(PIActionDescriptor descriptor, uint32_t index, PIDescriptorKeyID *key);
    PIOSErr (*HasKey)(PIActionDescriptor descriptor, PIDescriptorKeyID key, uint8_t *hasKey);
    PIOSErr (*GetCount)(PIActionDescriptor descriptor, uint32_t *count);
    PIOSErr (*Clear)(PIActionDescriptor descriptor);
    PIOSErr (*PutInteger)(PIActionDescriptor descriptor, PIDescriptorKeyID key, int32_t value);
    PIOSErr (*PutFloat)(PIActionDescriptor descriptor, PIDescriptorKeyID key, double value);
    PIOSErr (*PutUnitFloat)(PIActionDescriptor descriptor, PIDescriptorKeyID key, PIDescriptorTypeID unit,
                            double value);
    PIOSErr (*PutBoolean)(PIActionDescriptor descriptor, PIDescriptorKeyID key, uint8_t value);
    PIOSErr (*PutEnumerated)(PIActionDescriptor descriptor, PIDescriptorKeyID key, PIDescriptorEnumTypeID type,
                             PIDescriptorEnumID value);
    PIOSErr (*PutObject)(PIActionDescriptor descriptor, PIDescriptorKeyID key, PIDescriptorClassID type,
                         PIActionDescriptor value);
    PIOSErr (*PutList)(PIActionDescriptor descriptor, PIDescriptorKeyID key, PIActionList value);
    PIOSErr (*PutReference)(PIActionDescriptor descriptor, PIDescriptorKeyID key, PIActionReference value);
    PIOSErr (*PutData)(PIActionDescriptor descriptor, PIDescriptorKeyID key, int32_t length, const void *value);
    PIOSErr (*PutZString)(PIActionDescriptor descriptor, PIDescriptorKeyID key, PIZString value);
    PIOSErr (*GetInteger)(PIActionDescriptor descriptor, PIDescriptorKeyID key, int32_t *value);
    PIOSErr (*GetFloat)(PIActionDescriptor descriptor, PIDescriptorKeyID key, double *value);
    PIOSErr (*GetBoolean)(PIActionDescriptor descriptor, PIDescriptorKeyID key, uint8_t *value);
    PIOSErr (*GetEnumerated)(PIActionDescriptor descriptor, PIDescriptorKeyID key, PIDescriptorEnumTypeID *type,
                             PIDescriptorEnumID *value);
    PIOSErr (*GetObject)(PIActionDescriptor descriptor, PIDescriptorKeyID key, PIDescriptorClassID *type,
                         PIActionDescriptor *value);
    PIOSErr (*GetList)(PIActionDescriptor descriptor, PIDescriptorKeyID key, PIActionList *value);
    PIOSErr (*GetReference)(PIActionDescriptor descriptor, PIDescriptorKeyID key, PIActionReference *value);
    PIOSErr (*GetDataLength)(PIActionDescriptor descriptor, PIDescriptorKeyID key, int32_t *length);
    PIOSErr (*GetData)(PIActionDescriptor descriptor, PIDescriptorKeyID key, void *value);
    PIOSErr (*GetZString)(PIActionDescriptor descriptor, PIDescriptorKeyID key, PIZString *value);
    // 64-bit integers and plain C strings. GetString copies at most
    // maxLength bytes, the terminating NUL included.
    PIOSErr (*PutLargeInteger)(PIActionDescriptor descriptor, PIDescriptorKeyID key, int64_t value);
    PIOSErr (*GetLargeInteger)(PIActionDescriptor descriptor, PIDescriptorKeyID key, int64_t *value);
    PIOSErr (*PutString)(PIActionDescriptor descriptor, PIDescriptorKeyID key, const char *value);
    PIOSErr (*GetString)(PIActionDescriptor descriptor, PIDescriptorKeyID key, char *value, int32_t maxLength);
    PIOSErr (*PutClass)(PIActionDescriptor descriptor, PIDescriptorKeyID key, PIDescriptorClassID value);
    PIOSErr (*GetClass)(PIActionDescriptor descriptor, PIDescriptorKeyID key, PIDescriptorClassID *value);
};

struct PIActionReferenceProcs {
    PIOSErr (*Make)(PIActionReference *reference);
    PIOSErr (*Free)(PIActionReference reference);
    PIOSErr (*GetForm)(PIActionReference reference, PIType *form);
    PIOSErr (*GetDesiredClass)(PIActionReference reference, PIDescriptorClassID *desiredClass);
    PIOSErr (*PutName)(PIActionReference reference, PIDescriptorClassID desiredClass, const char *name);
    PIOSErr (*PutIndex)(PIActionReference reference, PIDescriptorClassID desiredClass, uint32_t index);
    PIOSErr (*PutIdentifier)(PIActionReference reference, PIDescriptorClassID desiredClass, uint32_t identifier);
    PIOSErr (*PutOffset)(PIActionReference reference, PIDescriptorClassID desiredClass, int32_t offset);
    PIOSErr (*PutEnumerated)(PIActionReference reference, PIDescriptorClassID desiredClass,
                             PIDescriptorEnumTypeID type, PIDescriptorEnumID value);
    PIOSErr (*PutProperty)(PIActionReference reference, PIDescriptorClassID desiredClass, PIDescriptorKeyID value);
    PIOSErr (*PutClass)(PIActionReference reference, PIDescriptorClassID desiredClass);
};

struct PIActionControlProcs {
    PIOSErr (*Play)(PIActionDescriptor *result, PIDescriptorEventID event, PIActionDescriptor descriptor,
                    int32_t dialogOptions);
    PIOSErr (*Get)(PIActionDescriptor *result, PIActionReference reference);
    PIOSErr (*Put)(PIActionReference reference, PIActionDescriptor descriptor);
    PIOSErr (*StringIDToTypeID)(const char *stringID, PIDescriptorTypeID *typeID);
    PIOSErr (*TypeIDToStringID)(PIDescriptorTypeID typeID, char *stringID, uint32_t stringLength);
};

// Reference-counted Unicode strings of the host.
struct PIZStringProcs {
    // srcLength in 16-bit units, without a terminating zero.
    PISPErr (*MakeFromUnicode)(const uint16_t *src, size_t srcLength, PIZString *newZString);
    PISPErr (*MakeFromCString)(const char *src, size_t byteLength, PIZString *newZString);
    PISPErr (*AddRef)(PIZString zstring);
    PISPErr (*Release)(PIZString zstring);
    // Length in 16-bit units, the terminating zero included.
    PISPErr (*LengthAsUnicodeCString)(PIZString zstring, size_t *unicodeLength);
    PISPErr (*AsUnicodeCString)(PIZString zstring, uint16_t *str, size_t strSize, uint8_t checkStrSize);
};

struct PIHandleSuiteProcs {
    PIHandle (*New)(int32_t size);
    void (*Dispose)(PIHandle handle);
    void (*DisposeRegularHandle)(PIHandle handle);
    void (*SetLock)(PIHandle handle, uint8_t lock, char **address, uint8_t *oldLock);
    int32_t (*GetSize)(PIHandle handle);
    PIOSErr (*SetSize)(PIHandle handle, int32_t newSize);
    void (*RecoverSpace)(int32_t size);
};

struct PIPropertySuiteProcs {
    PIOSErr (*GetProperty)(PIType signature, PIType key, int32_t index, intptr_t *simpleProperty,
                           PIHandle *complexProperty);
    PIOSErr (*SetProperty)(PIType signature, PIType key, int32_t index, intptr_t simpleProperty,
                           PIHandle complexProperty);
};

struct PIUIHooksProcs {
    PISPErr (*ProcessEvent)(void *event);
    intptr_t (*MainAppWindow)();
    PISPErr (*SetCursor)(void *cursor);
    PISPErr (*TickCount)(uint32_t *ticks);
    PISPErr (*GetPluginName)(void *plugInRef, PIZString *name);
};

// Whole channels through their ports. ReadPixelsFromLevel copies the part
// of rect that the port has at the level into the memory (wrote, when not
// null, receives what was copied); WritePixelsToBaseLevel copies the memory
// over rect into the port's base level.
struct PIChannelPortsProcs {
    PISPErr (*CountLevels)(PIChannelPort port, int32_t *count);
    PISPErr (*GetDepth)(PIChannelPort port, int32_t *depth);
    PISPErr (*GetDataBounds)(PIChannelPort port, PIRect32 *bounds);
    PISPErr (*GetWriteLimit)(PIChannelPort port, PIRect32 *bounds);
    PISPErr (*ReadPixelsFromLevel)(PIChannelPort port, int32_t level, const PIRect32 *rect,
                                   const PIPixelMemoryDesc *destination, PIRect32 *wrote);
    PISPErr (*WritePixelsToBaseLevel)(PIChannelPort port, const PIRect32 *rect, const PIPixelMemoryDesc *source,
                                      PIRect32 *wrote);
};

struct PIAccessProcs {
    PISPErr (*GetPluginName)(PIPluginRef plugin, char **name);
    PISPErr (*GetPluginFileName)(PIPluginRef plugin, char **path);
};

}  // extern "C"
