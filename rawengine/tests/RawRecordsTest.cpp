// The engine's records as the core library sees them: 4-byte slots in
// declaration order, flags padded to a slot, all-zero neutral state, and the
// unit conversion of the C interface.

#include "rawengine/records/ZNRawRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace {

// A record image as the core library writes it: one value per 4-byte slot.
template <typename Record>
struct SlotImage {
    std::array<uint8_t, sizeof(Record)> bytes{};
    void setFloat(int slot, float v) { std::memcpy(&bytes[4 * (slot - 1)], &v, 4); }
    void setInt(int slot, int32_t v) { std::memcpy(&bytes[4 * (slot - 1)], &v, 4); }
    void setFlag(int slot) { bytes[4 * (slot - 1)] = 1; }
    Record record() const
    {
        Record r;
        std::memcpy(&r, bytes.data(), sizeof r);
        return r;
    }
};

} // namespace

// The fields on both sides of each flag land where the core library puts
// them (the slot numbers are those of the shared layout).
TEST(RawRecords, FieldsAroundFlagsReadFromTheirSharedSlots)
{
    SlotImage<ZNRAWPARAMETERS> p;
    p.setFloat(1, 0.5f);   // mEVComp
    p.setFloat(21, 7.0f);  // mSpare
    p.setFlag(22);         // mPickWB
    p.setFloat(23, 1.25f); // mPickWBRed
    p.setFloat(25, 2.5f);  // mPickWBBlue
    p.setFlag(26);         // mLensDataSet
    p.setFloat(27, -0.3f); // mDistortionA
    p.setFloat(33, 0.7f);  // mDefringe
    p.setFlag(34);         // mHighlightRecovery
    p.setInt(35, 2);       // mNegative
    p.setInt(38, 1);       // mProfileInterpolation
    const ZNRAWPARAMETERS params = p.record();
    EXPECT_EQ(params.mEVComp, 0.5f);
    EXPECT_EQ(params.mSpare, 7.0f);
    EXPECT_TRUE(params.mPickWB);
    EXPECT_EQ(params.mPickWBRed, 1.25f);
    EXPECT_EQ(params.mPickWBBlue, 2.5f);
    EXPECT_TRUE(params.mLensDataSet);
    EXPECT_EQ(params.mDistortionA, -0.3f);
    EXPECT_EQ(params.mDefringe, 0.7f);
    EXPECT_TRUE(params.mHighlightRecovery);
    EXPECT_EQ(params.mNegative, 2);
    EXPECT_EQ(params.mProfileInterpolation, 1);

    SlotImage<ZNRAWLENSPARAMS> l;
    l.setFlag(1);
    l.setInt(2, 3);
    l.setFloat(8, 0.04f);
    l.setFloat(22, 1.001f);
    const ZNRAWLENSPARAMS lens = l.record();
    EXPECT_TRUE(lens.manual);
    EXPECT_EQ(lens.model, 3);
    EXPECT_EQ(lens.distParamD, 0.04f);
    EXPECT_EQ(lens.kb, 1.001f);

    SlotImage<ZNRAWCALIBRATION> c;
    c.setInt(1, 7);
    c.setFlag(5);
    c.setFloat(6, 1.9f);
    c.setFloat(8, 1.4f);
    const ZNRAWCALIBRATION cal = c.record();
    EXPECT_EQ(cal.version, 7);
    EXPECT_TRUE(cal.corrected_wb);
    EXPECT_EQ(cal.red_coef, 1.9f);
    EXPECT_EQ(cal.blue_coef, 1.4f);
}

TEST(RawRecords, ValueInitialisedRecordsAreAllZeroBytes)
{
    const ZNRAWPARAMETERS p{};
    const ZNRAWLENSPARAMS l{};
    const ZNRAWCALIBRATION c{};
    const std::array<uint8_t, sizeof p> zeros{};
    EXPECT_EQ(std::memcmp(&p, zeros.data(), sizeof p), 0);
    EXPECT_EQ(std::memcmp(&l, zeros.data(), sizeof l), 0);
    EXPECT_EQ(std::memcmp(&c, zeros.data(), sizeof c), 0);
}

TEST(RawRecords, V2DefaultsByName)
{
    const V2PROCESSPARMS &d = kDefaultV2ProcessParams;
    const float got[] = {d.ShadowBias,   d.HighlightBias, d.SaturationBias,  d.BlackBias,        d.GamutLimit,
                         d.ContrastBias, d.SharpnessBias, d.EdgeSensitivity, d.SharpnessLimiter, d.ClarityBias};
    const float want[] = {0.9f, 0.02f, 0.05f, 0.5f, 0.8f, 0.1f, 0.0f, 0.5f, 0.0f, 0.15f};
    for (size_t i = 0; i < std::size(want); ++i)
        EXPECT_EQ(got[i], want[i]) << "field " << i;
}

TEST(RawRecords, InterfaceUnitsConvertFourFieldsAndNothingElse)
{
    ZNRAWPARAMETERS p;
    // Distinct values everywhere, so that a stray write shows.
    for (size_t i = 0; i < sizeof p / 4; ++i) {
        const float v = 10.0f + float(i);
        std::memcpy(reinterpret_cast<char *>(&p) + 4 * i, &v, 4);
    }
    p.mPickWB = p.mLensDataSet = p.mHighlightRecovery = true;
    p.mEVComp = 1.0f;
    p.mDehaze = 0.3f;
    p.mTemperature = 4.0f;
    p.mTint = -4.0f;
    ZNRAWPARAMETERS before = p;

    ZNRawConvertInterfaceUnits(p);
    EXPECT_FLOAT_EQ(p.mEVComp, 0.2f);
    EXPECT_FLOAT_EQ(p.mDehaze, -0.3f);
    EXPECT_FLOAT_EQ(p.mTemperature, 1.0f);
    EXPECT_FLOAT_EQ(p.mTint, -1.0f);

    before.mEVComp = p.mEVComp;
    before.mDehaze = p.mDehaze;
    before.mTemperature = p.mTemperature;
    before.mTint = p.mTint;
    EXPECT_EQ(std::memcmp(&before, &p, sizeof p), 0);
}
