#pragma once

#include "rawengine/decoders/LibRawDecoder.h"

RAWSPEED_LIBRAW_DECODER(MefDecoder, 0)
