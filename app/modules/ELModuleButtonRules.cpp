#include "app/modules/ELModuleButtonRules.h"

namespace ELModuleButtonRules {

namespace {

bool isBrowseOrStart(ModuleKind kind)
{
    return kind == ModuleKind::Browse || kind == ModuleKind::Start;
}

bool enabledByMoment(const Moment &m, const Button &b)
{
    if (isBrowseOrStart(b.module) && m.conduitHostKind == 0)
        return true;

    if (m.hostRun) {
        if (isBrowseOrStart(b.module) || b.module == ModuleKind::Layers || b.module == ModuleKind::Home)
            return false;
        const bool resizeRoundTrip = m.active == ModuleKind::Resize && m.hostSupportsResize;
        return b.module == ModuleKind::Resize ? resizeRoundTrip : !resizeRoundTrip;
    }

    // A single key that is not a photo cannot be edited.
    const bool singleNonPhoto = m.single && !m.analog;
    if (b.editingModule) {
        bool enabled;
        if (isBrowseOrStart(m.active) || m.active == ModuleKind::Home)
            enabled = m.analog && !singleNonPhoto;
        else if (m.active == ModuleKind::Resize)
            enabled = false;
        else
            enabled = (m.analog || m.document) && !singleNonPhoto;
        if (b.hasPersonalities && m.allowPersonalities == 0)
            enabled = false;
        return enabled;
    }

    if (b.module == ModuleKind::Layers && singleNonPhoto)
        return false;
    return !m.hasKeys || m.analog || m.firstKeyIsStack;
}

} // namespace

Decision decide(const Moment &m, const Button &b)
{
    if (!m.enable || !m.switchAllowed) {
        const bool keeps = b.module == ModuleKind::Browse || b.module == ModuleKind::Start
                           || b.module == ModuleKind::Home;
        return keeps && m.switchAllowed ? Decision::Keep : Decision::Disable;
    }
    bool enabled = enabledByMoment(m, b);
    // While the resize module runs one personality, its buttons of the other
    // personalities stay off.
    if (enabled && b.module == ModuleKind::Resize && m.active == ModuleKind::Resize
        && !m.activePersonalityID.empty() && !b.personalityID.empty())
        enabled = b.personalityID == m.activePersonalityID;
    return enabled ? Decision::Enable : Decision::Disable;
}

} // namespace ELModuleButtonRules
