#pragma once

// File types of the image-format library, as documents, settings and
// export presets store them.

typedef int ZNImageFormatType;

enum : int {
    kZNImageFormatTypeUnknown = 0,
    kZNImageFormatTypeJPEG = 2,
    kZNImageFormatTypeTIFF = 3,
    kZNImageFormatTypePSD = 4,
    kZNImageFormatTypeJPEG2000 = 6,
    kZNImageFormatTypePSB = 7,
    kZNImageFormatTypePNG = 8,
    kZNImageFormatTypeDNG = 9,
    kZNImageFormatTypeZNPhoto = 10,
    kZNImageFormatTypeHEIC = 11,
    kZNImageFormatTypeJPEGXL = 13,
    // Read, never written.
    kZNImageFormatTypeWebP = 14,
    kZNImageFormatTypeCameraRaw = 15,
};
