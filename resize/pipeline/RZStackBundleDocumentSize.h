#pragma once

// The document-size bundle of the resize stack. Process-wide: whether a
// restore resize is applied to previews at every magnification, not only
// at 100 percent.

class RZStackBundleDocumentSize
{
public:
    static void setApplyResizeAtAllMagnifications(bool apply);
    static bool applyResizeAtAllMagnifications();
};
