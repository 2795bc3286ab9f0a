#pragma once

// One photo of a request to a module: its location and two flags that the
// request passes on unchanged. A value type: copies share the location,
// each copy holding a reference of its own.

class ZNPhotoLocation;

class TYLRunInfoPhoto
{
public:
    TYLRunInfoPhoto() = default;
    TYLRunInfoPhoto(const TYLRunInfoPhoto &other);
    TYLRunInfoPhoto &operator=(const TYLRunInfoPhoto &other);
    ~TYLRunInfoPhoto();

    // Takes a reference to the new location before giving up the old one;
    // null clears it.
    void setLocation(ZNPhotoLocation *location);
    ZNPhotoLocation *location() const { return mLocation; }

    void setFlags(bool first, bool second)
    {
        mFirstFlag = first;
        mSecondFlag = second;
    }
    bool firstFlag() const { return mFirstFlag; }
    bool secondFlag() const { return mSecondFlag; }

private:
    ZNPhotoLocation *mLocation = nullptr;
    bool mFirstFlag = false;
    bool mSecondFlag = false;
};
