#pragma once

#include "rawengine/decoders/LibRawDecoder.h"

RAWSPEED_LIBRAW_DECODER(Cr2Decoder, 6)
