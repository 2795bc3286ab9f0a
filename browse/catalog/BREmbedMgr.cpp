#include "browse/catalog/BREmbedMgr.h"

BREmbedMgr *BREmbedMgr::sharedInstance()
{
    static BREmbedMgr *instance = new BREmbedMgr;
    return instance;
}
