#pragma once

// A colour as the image and view libraries pass it: up to five float
// components, each a fraction of full scale (0 to 1). For RGB the first
// three are red, green and blue; the alpha is kept apart so that the same
// colour fills a grey, RGB or CMYK image with transparency correctly.

#include <array>
#include <cstddef>

class ZNColor
{
public:
    static constexpr int kMaxComponents = 5;

    ZNColor() = default;
    ZNColor(float red, float green, float blue, float alpha = 1.0f)
        : mComponents{red, green, blue, 0.0f, 0.0f}
        , mAlpha(alpha)
    {
    }
    // A grey (or "all planes the same") colour.
    static ZNColor gray(float value, float alpha = 1.0f)
    {
        ZNColor c;
        c.mComponents.fill(value);
        c.mAlpha = alpha;
        return c;
    }

    float red() const { return mComponents[0]; }
    float green() const { return mComponents[1]; }
    float blue() const { return mComponents[2]; }
    float alpha() const { return mAlpha; }
    void setAlpha(float alpha) { mAlpha = alpha; }

    // Component i of the colour (0 outside 0..4).
    float component(int i) const { return i >= 0 && i < kMaxComponents ? mComponents[size_t(i)] : 0.0f; }
    void setComponent(int i, float value)
    {
        if (i >= 0 && i < kMaxComponents)
            mComponents[size_t(i)] = value;
    }

    friend bool operator==(const ZNColor &a, const ZNColor &b)
    {
        return a.mComponents == b.mComponents && a.mAlpha == b.mAlpha;
    }

private:
    std::array<float, kMaxComponents> mComponents{};
    float mAlpha = 1.0f;
};
