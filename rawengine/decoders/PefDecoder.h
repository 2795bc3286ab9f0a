#pragma once

#include "rawengine/decoders/LibRawDecoder.h"

RAWSPEED_LIBRAW_DECODER(PefDecoder, 3)
