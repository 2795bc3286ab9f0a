#include "edit/tools/ELToolsForFilterFactory.h"

#include "edit/tools/ELToolsForFilter.h"

ELToolsForFilter *ELToolsForFilterFactory::createToolsForFilter() const
{
    return new ELToolsForFilter;
}
