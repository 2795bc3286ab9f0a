#include "edit/stack/PCStackProperties.h"

PCStackProperties *PCStackProperties::instance()
{
    static PCStackProperties panel;
    return &panel;
}
