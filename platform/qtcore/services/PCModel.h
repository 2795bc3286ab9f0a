#pragma once

// The edit-stack model's product-wide settings: which filter bundles the
// configured product lacks, as the host configuration's feature queries
// tell.

class IZNHostConfig;

class PCModel {
public:
    // Not owned; must outlive the model's use (the host configuration lives
    // for the whole process).
    static void setUnsupportedBundles(const IZNHostConfig *hostConfig);
    static const IZNHostConfig *unsupportedBundlesSource();
};
