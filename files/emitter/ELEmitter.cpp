#include "files/emitter/ELEmitter.h"

ELEmitter *ELEmitter::sharedInstance()
{
    static ELEmitter *instance = new ELEmitter;
    return instance;
}
