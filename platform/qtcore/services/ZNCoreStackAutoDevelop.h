#pragma once

// The auto-develop filter of the stack model: it suggests develop settings
// for a photo. The product's feature set decides which of its adjustments
// it may suggest.

class IZNHostConfig;

class ZNCoreStackAutoDevelop
{
public:
    // Registers the product's feature set with the filter. Returns 0.
    static int registerModel(const IZNHostConfig *hostConfig);
    // The feature set registered last; null before.
    static const IZNHostConfig *registeredModel();
};
