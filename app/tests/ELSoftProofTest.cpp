#include "app/shell/ELSoftProof.h"

#include "ELSettingsFixture.h"

namespace {

using SoftProofTest = ELSettingsFixture;

// Out-of-gamut marks only make sense against the simulated paper, so the
// two choices keep each other consistent whichever is changed.
TEST_F(SoftProofTest, GamutCheckAndPaperSimulationStayConsistent)
{
    ELSoftProof proof(nullptr, open());
    const struct
    {
        bool gamutBefore, paperBefore;
        bool changeGamut; // else the paper simulation changes
        bool value;
        bool gamutAfter, paperAfter;
    } cases[] = {
        {false, false, true, true, true, true},
        {false, false, true, false, false, false},
        {true, true, true, false, false, true},
        {true, true, false, false, false, false},
        {false, true, false, false, false, false},
        {false, false, false, true, false, true},
    };
    for (const auto &c : cases) {
        settings->setSoftProofGamutCheck(c.gamutBefore);
        settings->setSoftProofSimulatePaperAndInk(c.paperBefore);
        if (c.changeGamut)
            proof.setGamutCheck(c.value);
        else
            proof.setSimulatePaperAndInk(c.value);
        EXPECT_EQ(proof.gamutCheck(), c.gamutAfter);
        EXPECT_EQ(proof.simulatePaperAndInk(), c.paperAfter);
    }
}

TEST_F(SoftProofTest, OnlyAChangeThatMattersDropsTheProof)
{
    ELSoftProof proof(nullptr, open());
    proof.assignDisplayProfileName(QStringLiteral("Monitor"));
    const int start = proof.proofGeneration();
    EXPECT_EQ(proof.displayProfileName(), QStringLiteral("Monitor"));

    proof.setDisplayProfileName(QStringLiteral("Monitor"));
    proof.setEnabled(true);
    EXPECT_EQ(proof.proofGeneration(), start);

    proof.setDisplayProfileName(QStringLiteral("Projector"));
    proof.setRenderIntent(3);
    proof.setProfileName(QStringLiteral("Glossy Paper"));
    EXPECT_EQ(proof.proofGeneration(), start + 3);
    // The choices live in the store, where every owner sees them.
    EXPECT_EQ(settings->softProofRenderIntent(), 3);
    EXPECT_EQ(ELSoftProof(nullptr, settings.get()).storedProfileName(), QStringLiteral("Glossy Paper"));
    EXPECT_EQ(proof.paperColor(), QColor(Qt::white));
}

} // namespace
