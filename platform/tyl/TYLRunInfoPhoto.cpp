#include "platform/tyl/TYLRunInfoPhoto.h"

#include "platform/qtcore/ZNPhotoLocationUtil.h"

TYLRunInfoPhoto::TYLRunInfoPhoto(const TYLRunInfoPhoto &other)
    : mFirstFlag(other.mFirstFlag)
    , mSecondFlag(other.mSecondFlag)
{
    setLocation(other.mLocation);
}

TYLRunInfoPhoto &TYLRunInfoPhoto::operator=(const TYLRunInfoPhoto &other)
{
    setLocation(other.mLocation);
    mFirstFlag = other.mFirstFlag;
    mSecondFlag = other.mSecondFlag;
    return *this;
}

TYLRunInfoPhoto::~TYLRunInfoPhoto()
{
    ZNPhotoLocationUtil::Release(mLocation);
}

void TYLRunInfoPhoto::setLocation(ZNPhotoLocation *location)
{
    ZNPhotoLocationUtil::AddRef(location);
    ZNPhotoLocationUtil::Release(mLocation);
    mLocation = location;
}
