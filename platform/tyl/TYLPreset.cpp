#include "platform/tyl/TYLPreset.h"

TYLPreset::~TYLPreset() = default;
