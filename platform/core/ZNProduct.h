#pragma once

// The product registry: one record per product of the maker, with its
// names, version, folders, plug-in id, local-server ports and editions.
// Records and editions belong to the registry and live for the whole
// process; they are never freed. "Get" functions return values owned by the
// registry; "Copy" functions hand one reference to the caller.

#include "platform/corefoundation/CFBase.h"

class QString;

typedef const struct ZNProduct *ZNProductRef;
typedef const struct ZNProductEdition *ZNProductEditionRef;

// Product names: the key of each record (ZNProductGetName). Products with a
// numeric id give it in the comment.
extern const CFStringRef kZNProductExactoPhotoSuite;   // ids 1 and 2
extern const CFStringRef kZNProductExactoEffects;      // 3
extern const CFStringRef kZNProductExactoPortrait;     // 4
extern const CFStringRef kZNProductHDR;                // 16
extern const CFStringRef kZNProductHushline;           // 18, shown as "Hushdesk"
extern const CFStringRef kZNProductReplaceSky;         // 19
extern const CFStringRef kZNProductResize;             // 20
extern const CFStringRef kZNProductKeyword;            // 22
extern const CFStringRef kZNProductBrowse;             // 101
extern const CFStringRef kZNProductExactoLayers;       // 102
extern const CFStringRef kZNProductMobile;             // 103
extern const CFStringRef kZNProductExactoEffectsFree;  // 104
extern const CFStringRef kZNProductDevelop;            // 105
extern const CFStringRef kZNProductLocalAdjustments;   // 106
extern const CFStringRef kZNProductRestore;            // 107
extern const CFStringRef kZNProductCapture;            // 108

// Folder names of asset kinds and of the parts of a preset package; no
// product records.
extern const CFStringRef kZNProductPresets;
extern const CFStringRef kZNProductRawPresets;
extern const CFStringRef kZNProductFilmGrains;
extern const CFStringRef kZNProductBackgrounds;
extern const CFStringRef kZNProductBorders;
extern const CFStringRef kZNProductTextures;
extern const CFStringRef kZNProductSunFlare;
extern const CFStringRef kZNProductSky;
extern const CFStringRef kZNProductDoubleExposures;
extern const CFStringRef kZNProductColorTables;
extern const CFStringRef kZNProductCustomBrushes;
extern const CFStringRef kZNProductWatermarks;
extern const CFStringRef kZNProductAIStyleAdvisor;
extern const CFStringRef kZNProductGlobal;
extern const CFStringRef kZNProductUser;
extern const CFStringRef kZNProductContent;
extern const CFStringRef kZNProductFactoryPresets;
extern const CFStringRef kZNProductTonerPresets;
extern const CFStringRef kZNProductTutorial;
extern const CFStringRef kZNProductDuotonePresets;
extern const CFStringRef kZNProductPhotoFilterPresets;
extern const CFStringRef kZNProductLensBlurPresets;
extern const CFStringRef kZNProductLensPresets;
extern const CFStringRef kZNProductFavorites;
extern const CFStringRef kZNProductSmall;
extern const CFStringRef kZNProductLarge;
// Names of the two extras collections shown to the user.
extern const CFStringRef kZNProductVemoExtras;   // "Corvel Extras"
extern const CFStringRef kZNProductUserExtras;   // "My Extras"

// The version of this release as an integer text ("27") and the previous
// one ("26"); ZNProductGetProduct takes either.
extern const CFStringRef kZNProductVersionNumber;
extern const CFStringRef kZNPreviousProductVersionNumber;

// Kinds of support folders (ZNProductGetSupportURLCopy). The folder of each
// kind below a product's support folder is given in the comment.
enum ZNProductSupportType : int {
    kZNProductSupportNone = 0,              // no file
    kZNProductSupportGeneral = 1,           // "Support"
    kZNProductSupportExtras = 2,            // "Extras"
    kZNProductSupportPresets = 3,           // "Presets"
    kZNProductSupportPlugins = 4,           // "Plugins"
    kZNProductSupportFilmGrains = 5,        // "FilmGrains"
    kZNProductSupportBordersSmall = 6,      // "Borders/Small"
    kZNProductSupportBorders = 7,           // "Borders/Large"
    kZNProductSupportTexturesSmall = 8,     // "Textures/Small"
    kZNProductSupportTextures = 9,          // "Textures/Large"
    kZNProductSupportBackgrounds = 10,      // "Backgrounds"
    kZNProductSupportFactoryPresets = 11,   // "FactoryPresets"
    kZNProductSupportTonerPresets = 12,     // "TonerPresets"
    kZNProductSupportTutorials = 13,        // "Tutorials"
    kZNProductSupportDuotonePresets = 14,   // "DuotonePresets"
    kZNProductSupportPhotoFilterPresets = 15, // "PhotoFilterPresets"
    kZNProductSupportFavorites = 16,        // "Favorites"
    kZNProductSupportLensPresets = 17,      // "LensPresets"
    kZNProductSupportLensBlurPresets = 18,  // "LensBlurPresets"
    kZNProductSupportColorProfiles = 19,    // "ColorProfiles"
    kZNProductSupportDiagnostics = 20,      // "Diagnostics"
    kZNProductSupportRawPresets = 21,       // "RawPresets"
    kZNProductSupportColorTables = 22,      // "ColorTables"
    kZNProductSupportCustomBrushes = 23,    // "CustomBrushes"
    kZNProductSupportWatermarks = 24,       // "Watermarks"
    kZNProductSupportSunFlaresSmall = 25,   // "SunFlares/Small"
    kZNProductSupportSunFlares = 26,        // "SunFlares/Large"
    kZNProductSupportSkiesSmall = 27,       // "Skies/Small"
    kZNProductSupportSkies = 28,            // "Skies/Large"
    kZNProductSupportDoubleExposuresSmall = 29, // "DoubleExposures/Small"
    kZNProductSupportDoubleExposures = 30,  // "DoubleExposures/Large"
};

// Edition types (ZNProductEditionGetType).
enum : int {
    kZNProductEditionTypeNormal = 0,
    kZNProductEditionTypeStore = 1,
    kZNProductEditionTypeFree = 4,
};

// Lookup. Null when the registry has no such product.
ZNProductRef ZNProductGetProductByID(int productID);
ZNProductRef ZNProductGetProductByName(CFStringRef name);
// version: null or kZNProductVersionNumber for the current release,
// kZNPreviousProductVersionNumber for the previous one.
ZNProductRef ZNProductGetProduct(CFStringRef name, CFStringRef version);
ZNProductRef ZNProductGetProductWithTYLPluginID(CFStringRef pluginID);
// Every current product record, in id order, as plain pointers (the array
// does not retain them).
CFArrayRef ZNProductGetProductsCopy();

// Properties; all null / 0 for a null product.
int ZNProductGetID(ZNProductRef product);
CFStringRef ZNProductGetName(ZNProductRef product);
CFStringRef ZNProductGetDisplayName(ZNProductRef product);
CFStringRef ZNProductGetVersion(ZNProductRef product);            // "27.0"
CFStringRef ZNProductGetExecName(ZNProductRef product);
CFStringRef ZNProductGetTYLPluginID(ZNProductRef product);        // reverse-DNS, "com.corvel...."
// The settings organisation ("Corvel") and application name of the
// product's settings file.
CFStringRef ZNProductGetPrefFolder(ZNProductRef product);
CFStringRef ZNProductGetPrefName(ZNProductRef product);
CFStringRef ZNProductGetPreferenceFolder(ZNProductRef product);  // same as ZNProductGetPrefFolder
CFStringRef ZNProductGetPreferenceName(ZNProductRef product);    // same as ZNProductGetPrefName
// The preset file extension without dot, or null when the product has none.
CFStringRef ZNProductGetPresetExt(ZNProductRef product);
// Borders and textures kept without size levels.
Boolean ZNProductGetBordersTexturesFlat(ZNProductRef product);

// Whether the product (by name) offers each kind of extras.
Boolean ZNProductGetBackgrounds(CFStringRef productName);
Boolean ZNProductGetBorders(CFStringRef productName);
Boolean ZNProductGetTextures(CFStringRef productName);
Boolean ZNProductGetColorTables(CFStringRef productName);
Boolean ZNProductGetCustomBrushes(CFStringRef productName);
Boolean ZNProductGetSunFlares(CFStringRef productName);
Boolean ZNProductGetSkies(CFStringRef productName);
Boolean ZNProductGetWatermarks(CFStringRef productName);
Boolean ZNProductGetDoubleExposures(CFStringRef productName);
Boolean ZNProductGetFilmGrains(CFStringRef productName);

// Files and folders. Results are 0 or an error code: 1026 no product,
// 1009 unknown kind, 1002 folder could not be made.
// The log file name ("Hushdesk.log") and its file URL in the per-user data
// folder ("<data>/Corvel/<product>/Logs/"); the folder is created.
CFStringRef ZNProductGetLogFileName(ZNProductRef product);
int ZNProductGetLogFilePathCopy(ZNProductRef product, CFURLRef *outURL);
// domain: 1 (or true) the user's folder below the per-user data location,
// 0 the shared folder beside the program ("<program dir>/../share").
// kind: ZNProductSupportType, 0 for the product's folder itself. subPath
// (may be null) is appended. A directory URL.
int ZNProductGetSupportURLCopy(ZNProductRef product, int domain, int kind, CFStringRef subPath, Boolean create,
                               CFURLRef *outURL);
// The support folder of the kind plus category (may be null) plus name (may
// be null: the folder itself). create makes the folder, never the file.
int ZNProductGetSupportFileUrlCopy(ZNProductRef product, int domain, int kind, CFStringRef category,
                                   CFStringRef name, Boolean create, CFURLRef *outURL);
// The maker's own folders, shared by all products: kind 0 the maker's data
// folder ("<data>/Corvel/"), kind 1 its working folder ("<data>/Corvel/Work/"),
// other kinds "<data>/Corvel/Kind<n>/". Created when missing.
int ZNProductGetVemoUrlCopy(int domain, int kind, CFURLRef *outURL);

// Local servers. Every product has two fixed loopback ports: selector 1,
// the main program's port, 53000 + id (the noise-reduction product: 53018);
// selector 2, its local hand-over server, 54000 + id. A running server may
// register the port it really listens on.
int ZNProductGetIPCPort(ZNProductRef product);   // the fixed selector-1 port
// outValue: the registered process id (0 when unknown); outPort: the port,
// else 0. Selector 1 reads the running main program's endpoint file
// (ZNIPC.h), then the registration; it gives a port only while the process
// that wrote it is alive. Selector 2 also takes whatever listens on the
// fixed port of 127.0.0.1. Returns 0, 1026 without product, 1009 for a
// selector other than 1 and 2.
int ZNProductGetIPCPort2(ZNProductRef product, int selector, int32_t *outValue, uint16_t *outPort);
int ZNProductGetIPCPort(ZNProductRef product, int32_t *outPID, uint16_t *outPort);   // selector 1
// Records that this process listens on port for the selector; removed by
// ZNProductUnregisterIPCPort or when the process is gone.
int ZNProductRegisterIPCPort(ZNProductRef product, int selector, uint16_t port);
void ZNProductUnregisterIPCPort(ZNProductRef product, int selector);
// Starts the product's program (its exec name, looked up beside this
// program and then on PATH) with the string arguments. 1059 when the
// program cannot be found, 1002 when it does not start.
// The program is started directly with the argument list, never through a
// shell.
int ZNProductLaunch(ZNProductRef product, CFArrayRef arguments, uint32_t flags, int32_t *outPID);
// A program (path) that ZNProductLaunch starts instead of the product's,
// for tests; empty restores the product's own.
void ZNProductSetLaunchProgram(const QString &program);

// Editions 1 to 5 of every product. buildMode: 0 normal, 1 store, 2 beta.
// Store builds give editions of the store type; the free effects product's
// editions are of the free type; others are normal. Null for other numbers.
ZNProductEditionRef ZNProductGetEdition(ZNProductRef product, int editionNumber, int buildMode);
int ZNProductEditionGetType(ZNProductEditionRef edition);
CFStringRef ZNProductEditionGetName(ZNProductEditionRef edition);
int ZNProductEditionGetNumber(ZNProductEditionRef edition);
