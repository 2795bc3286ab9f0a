#include "platform/widgets/VemoSoftProofToolButton.h"

#include "platform/widgets/VemoGlyphs.h"

#include <QtCore/QEvent>
#include <QtGui/QIcon>

VemoSoftProofToolButton::VemoSoftProofToolButton(QWidget *parent)
    : VemoToolButton(parent)
{
    setCheckable(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(14, 14));
    setIconTintingFlags(TintAll);
    setIcon(VemoGlyphIcon(VemoGlyph::SoftProof));
    retranslate();
}

void VemoSoftProofToolButton::setProofProfileName(const QString &name)
{
    mProfileName = name;
    retranslate();
}

void VemoSoftProofToolButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    VemoToolButton::changeEvent(event);
}

void VemoSoftProofToolButton::retranslate()
{
    setText(tr("Soft Proof"));
    setToolTip(mProfileName.isEmpty() ? tr("Simulate how the photo will print")
                                      : tr("Simulate how the photo will print with %1").arg(mProfileName));
}
