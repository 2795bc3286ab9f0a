#pragma once

// Colour profiles and colour conversion of the core library, on Little CMS.
//
// A profile is either one of the standard profiles, built from published
// primaries and tone curves (no profile files are shipped), or an ICC
// profile read from a file or from bytes. Standard profiles have a
// four-character code (ZNColorProfileGetStandard) and stable names.
// Profiles are reference counted (atomically).
//
// Names are compared without regard to case. A name finds, in this order:
// a standard profile by its name or display name, then an ICC file (by its
// file name, with or without the ".icc"/".icm" suffix, or by its
// description) in /usr/share/color/icc, the user's icc folder
// ($XDG_DATA_HOME/icc, by default ~/.local/share/icc) and the product's
// colour-profile folder (kZNColorProfileSubFolder of the product's folder,
// the user's and then the one installed beside the program; only once
// ZNColorProfileInitialize has named a product). Within a folder a file
// name wins over a description.
//
// Result codes: 0; 1005 a null handle, an empty or outside rectangle,
// images that do not match; 1025 a colour model the conversion does not
// handle (only grey and RGB, 8 and 16 bits, are converted); 1002 broken ICC
// data or a transform the library cannot build; 1016 no profile of that
// name; 1026 a missing out argument. Errors of Little CMS are kept on the
// calling thread and turned into codes; they never end the process.
//
// Every profile carries its display name as its ICC description. Handles
// whose ICC bytes are equal share cached transforms.

#include "platform/core/ZNGeometry.h"
#include "platform/corefoundation/CFBase.h"

#include <cstdint>

struct ZNImage;
typedef ZNImage *ZNImageRef;
struct ZNColorProfile;
typedef ZNColorProfile *ZNColorProfileRef;
typedef const struct ZNProduct *ZNProductRef;

// Four-character codes of the standard profiles.
enum : uint32_t {
    kZNColorProfileStandardSRGB = 0x73726762,        // 'srgb' sRGB IEC61966-2.1
    kZNColorProfileStandardAdobeRGB = 0x31393938,    // '1998' Adobe RGB (1998) compatible
    kZNColorProfileStandardProPhoto = 0x70726F70,    // 'prop' ProPhoto RGB (ROMM, 1.8 curve)
    kZNColorProfileStandardProPhoto22 = 0x70703232,  // 'pp22' ProPhoto primaries, gamma 2.2: the working space
    kZNColorProfileStandardDisplay = 0x64697370,     // 'disp' the display (sRGB unless one is set)
    kZNColorProfileStandardGray = 0x67726179,        // 'gray' grey with the sRGB curve
};

// Names (stable, used in settings and files) and display names (shown in
// lists) of the standard profiles. The display and grey profiles are
// named "Display" and "Gray".
extern const CFStringRef kZNColorProfileNameSRGB;
extern const CFStringRef kZNColorProfileNameAdobeRGB1998;
extern const CFStringRef kZNColorProfileNameProPhoto;
extern const CFStringRef kZNColorProfileNameProPhoto22;
extern const CFStringRef kZNColorProfileDisplayNameSRGB;          // "sRGB IEC61966-2.1"
extern const CFStringRef kZNColorProfileDisplayNameAdobeRGB1998;  // "Adobe RGB (1998)"
extern const CFStringRef kZNColorProfileDisplayNameProPhoto;
extern const CFStringRef kZNColorProfileDisplayNameProPhoto22;
extern const CFStringRef kZNColorProfileDisplayNameITUR_2100_PQ;
// The folder below the product's support folder that holds its profiles.
extern const CFStringRef kZNColorProfileSubFolder;

// Prepares colour management for the product: the Little CMS error handler,
// the standard profiles and the product's profile folder (none for a null
// product). 0, or 1002 when the standard profiles cannot be built. May be
// called again; the last product counts. Everything else also works
// without it, only without a product folder.
int ZNColorProfileInitialize(ZNProductRef product);
// Drops the cached transforms and what is known about installed files.
void ZNColorProfileReleaseCaches();

// --- Making profiles --------------------------------------------------------

// A new reference to the standard profile of code; null for an unknown code.
// The colour-space codes of image metadata are taken too: 1 is sRGB, 2 Adobe
// RGB (1998).
ZNColorProfileRef ZNColorProfileCreateStandard(uint32_t code);
// 0 when the profile is not a standard one.
uint32_t ZNColorProfileGetStandard(ZNColorProfileRef profile);
// A standard profile by its name (kZNColorProfileName...); 1002 when the
// name is not one.
int ZNColorProfileCreateFromDisk(CFStringRef name, ZNColorProfileRef *outProfile);
// By name or display name as described above; 1016 when none has it.
int ZNColorProfileCreateWithName(CFStringRef name, ZNColorProfileRef *outProfile);
// A display profile by the name the window keeps; an empty or unknown name,
// or one that finds no RGB profile, gives sRGB, so this is null only when
// no profile can be made at all.
ZNColorProfileRef ZNColorProfileCreateDeviceNamed(CFStringRef name);
// An empty profile (no ICC data yet) for ZNColorProfileSetICCData.
ZNColorProfileRef ZNColorProfileCreate();
// Replaces the profile's data with ICC bytes (it is then no standard
// profile, and its name is its description); 1002 when they are broken
// (the profile then stays as it was).
int ZNColorProfileSetICCData(ZNColorProfileRef profile, CFDataRef data);
// The profile's ICC bytes (a copy); null for an empty profile.
CFDataRef ZNColorProfileCopyICCData(ZNColorProfileRef profile);
int ZNColorProfileCreateCopy(ZNColorProfileRef profile, ZNColorProfileRef *outProfile);
// The information dictionary that crosses process boundaries (standard
// code, name, ICC bytes; a standard profile travels as its code), and the
// profile rebuilt from it.
int ZNColorProfileGetInfoCopy(ZNColorProfileRef profile, CFDictionaryRef *outInfo);
int ZNColorProfileCreateWithInfo(CFDictionaryRef info, ZNColorProfileRef *outProfile);

ZNColorProfileRef ZNColorProfileRetain(ZNColorProfileRef profile);
void ZNColorProfileRelease(ZNColorProfileRef profile);

// The display name (a new string); null for a null profile.
CFStringRef ZNColorProfileGetDisplayNameCopy(ZNColorProfileRef profile);
// The name: a standard profile's stable name, an ICC file's base name, or
// for bytes from elsewhere their description.
CFStringRef ZNColorProfileGetNameCopy(ZNColorProfileRef profile);
// True when the profile has data the engine accepts.
bool ZNColorProfileValid(ZNColorProfileRef profile);

// --- Converting ---------------------------------------------------------

// Rendering intents of the conversions' last argument.
enum : int {
    kZNColorProfileIntentDefault = 0,      // relative colorimetric with black-point compensation
    kZNColorProfileIntentPerceptual = 1,
    kZNColorProfileIntentRelative = 2,     // with black-point compensation
    kZNColorProfileIntentSaturation = 3,
    kZNColorProfileIntentAbsolute = 4,
};

// Converts rect of source from one profile to the other into the same rect
// of target (which may be the source itself). Both images have the same
// depth (8 or 16) and planes; grey or RGB, with or without transparency,
// which is copied unchanged. The work is split into row bands over threads
// (<= 0: one per processor); the result does not depend on it. Transforms
// are cached by profiles, format and intent. A rectangle not inside both
// images, or images of different layout, is 1005; profiles of another
// colour model than the images' give 1002.
int ZNColorProfileConvertProfile2(ZNColorProfileRef from, ZNColorProfileRef to, ZNImageRef source, ZNImageRef target,
                                  const ZNRect &rect, int threads, int intent);
// The same on the calling thread.
int ZNColorProfileConvertProfile(ZNColorProfileRef from, ZNColorProfileRef to, ZNImageRef source, ZNImageRef target,
                                 const ZNRect &rect, int intent);
// Converts the image in place from the profile to sRGB.
int ZNColorProfileApplyToImage(ZNColorProfileRef profile, ZNImageRef image);
// Whether a transform from one profile to the other can be built for the
// image's format.
bool ZNColorProfileValidColorTransform(ZNColorProfileRef from, ZNColorProfileRef to, ZNImageRef image);
// Converts rect of source into the same rect of another image of another
// depth or transparency: the source 8, 16 or 32-bit (float; samples beyond
// 0..1 are clamped unless the target is float too), the target 8, 16 or
// 32-bit, both grey or both RGB. A transparency plane the target lacks is
// dropped; one the source lacks is opaque (transparency is never
// premultiplied). With both profiles the colours are converted from one to
// the other, integer targets through 16-bit codes as ZNColorProfileConvert-
// Profile2 converts them (8 bits rounded from those), float targets in
// float (clamped to 0..1 like the others); with neither, or with two
// profiles of the same contents, only depth and transparency change.
// threads and results as there; one profile without the other, or a
// target that is the source, is 1005.
int ZNColorProfileConvertProfileToDepth(ZNColorProfileRef from, ZNColorProfileRef to, ZNImageRef source,
                                        ZNImageRef target, const ZNRect &rect, int threads, int intent);

struct ZNVec3F {
    float x = 0;
    float y = 0;
    float z = 0;
};
// One RGB colour (0..1 components, in place), with the default intent;
// 1025 when either profile is not RGB.
int ZNColorProfileConvertColorZNVec3F(ZNColorProfileRef from, ZNColorProfileRef to, ZNVec3F &color);
// One colour from the standard profile through the proof profile (as that
// device would show it) to the display profile (null: sRGB).
int ZNColorProfileConvertColorSoftProofZNVec3F(ZNColorProfileRef standard, ZNColorProfileRef proof, int intent,
                                               ZNColorProfileRef display, bool paperAndInk, ZNVec3F &color);
// The same soft proof sampled as a cube of size^3 RGB entries (floats,
// red fastest), for the view to look colours up in. kind is reserved (2).
// With gamutCheck, colours the proof profile cannot show come out grey.
// paperAndInk shows the proof device's paper and ink as they are (absolute
// colorimetric from the proof profile), otherwise its white is the
// display's. size is 2 to 256.
int ZNColorProfileCreateRGBColorCubeSoftProof(ZNColorProfileRef standard, ZNColorProfileRef proof, int intent,
                                              ZNColorProfileRef display, int kind, bool gamutCheck,
                                              bool paperAndInk, int size, CFDataRef *outCube);

// --- Installed profiles ---------------------------------------------------

// A descriptor of an installed profile: a dictionary with its display name,
// file path, type, name and standard code; released with
// ZNColorProfileDescRelease (or CFRelease).
typedef CFDictionaryRef ZNColorProfileDescRef;
enum : int {
    kZNColorProfileTypeOther = 0,
    kZNColorProfileTypeRGB = 1,
    kZNColorProfileTypeGray = 2,
    kZNColorProfileTypeCMYK = 3,
};
// Display and input RGB/grey profiles of the folders, sorted by display
// name, each name once (the first folder wins), the standard profiles
// first. The array holds ZNColorProfileDescRef values.
int ZNColorProfileGetICCProfilesCopy(CFArrayRef *outDescs);
// Output-device ("printer") profiles of the folders.
int ZNColorProfileGetPrinterProfilesCopy(CFArrayRef *outDescs);

// Row-major 3 x 3 matrices of doubles. out may not alias an input.
// The inverse of a 3 x 3 matrix; false when it is singular.
bool ZNMatrix3Invert(const double m[3][3], double out[3][3]);
// The adjugate of m divided by its determinant, with no check: a singular m
// gives infinite or not-a-number entries.
void ZNMatrix3InvertUnchecked(const double m[3][3], double out[3][3]);
double ZNMatrix3Determinant(const double m[3][3]);
// out = a x b.
void ZNMatrix3Multiply(const double a[3][3], const double b[3][3], double out[3][3]);
CFStringRef ZNColorProfileDescGetDisplayName(ZNColorProfileDescRef desc);
int ZNColorProfileDescGetType(ZNColorProfileDescRef desc);
// The file path; empty for a standard profile.
CFStringRef ZNColorProfileGetPathFromDesc(ZNColorProfileDescRef desc);
void ZNColorProfileDescRelease(ZNColorProfileDescRef desc);
// Whether the file at url is a readable RGB ICC profile. 1005 for a null
// url, 1059 for a missing file.
int ZNColorProfileUserColorProfileValid(CFURLRef url, bool *outValid);
// Copies a valid profile file into the user's icc folder under the file's
// own name (a name already taken by another file gets " 2", " 3"...; the
// same profile already there is not copied again) and describes it
// (outDesc may be null). 1005 for a null url, 1059 for a missing file,
// 1002 for broken data, 1025 for a profile that is not RGB.
int ZNColorProfileImportUserColorProfile(CFURLRef url, ZNColorProfileDescRef *outDesc);
