#pragma once

// Reference counting of photo locations; both accept null.

class ZNPhotoLocation;

namespace ZNPhotoLocationUtil {
void AddRef(ZNPhotoLocation *location);
void Release(ZNPhotoLocation *location);
}
