#include "app/shell/ELUtilsColorProfiles.h"

#include "platform/core/ZNColorProfile.h"
#include "platform/corefoundation/CFArray.h"
#include "platform/corefoundation/CFQtBridge.h"
#include "platform/widgets/VemoLabeledComboWidget.h"

namespace ELUtils {

void fillColorProfileComboBox(VemoLabeledComboWidget *combo, const QString &profileName, int)
{
    if (!combo)
        return;
    const QSignalBlocker blocker(combo);
    combo->clear();
    CFArrayRef descs = nullptr;
    if (ZNColorProfileGetICCProfilesCopy(&descs) == 0 && descs) {
        const CFIndex count = CFArrayGetCount(descs);
        for (CFIndex i = 0; i < count; ++i) {
            auto desc = static_cast<ZNColorProfileDescRef>(CFArrayGetValueAtIndex(descs, i));
            const QString name = ZNCFStringToQString(ZNColorProfileDescGetDisplayName(desc));
            if (!name.isEmpty() && combo->findData(name) < 0)
                combo->addItem(name, name);
        }
    }
    if (descs)
        CFRelease(descs);
    int index = combo->findData(profileName);
    if (index < 0)
        index = combo->findText(profileName);
    combo->setCurrentIndex(std::max(index, 0));
}

} // namespace ELUtils
