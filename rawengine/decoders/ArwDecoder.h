#pragma once

#include "rawengine/decoders/TiffBasedDecoder.h"

RAWSPEED_PENDING_TIFF_DECODER(ArwDecoder, 1)
