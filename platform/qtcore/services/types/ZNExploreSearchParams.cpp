#include "platform/qtcore/services/types/ZNExploreSearchParams.h"

void ZNExploreSearchParams::setTypes(const QSet<int> &itemTypes, SearchOperator op)
{
    mTypesSet = true;
    mTypes = itemTypes;
    mTypesOperator = op;
}

bool ZNExploreSearchParams::getTypes(QSet<int> &itemTypes, SearchOperator &op) const
{
    if (!mTypesSet)
        return false;
    itemTypes = mTypes;
    op = mTypesOperator;
    return true;
}

void ZNExploreSearchParams::setCriterion(SearchFieldType field, const _Value &value, SearchOperator op)
{
    mCriteria.insert(field, Criterion{value, op});
}

bool ZNExploreSearchParams::getCriterion(SearchFieldType field, _Value &value, SearchOperator &op) const
{
    const auto it = mCriteria.constFind(field);
    if (it == mCriteria.constEnd())
        return false;
    value = it->value;
    op = it->op;
    return true;
}

void ZNExploreSearchParams::removeCriterion(SearchFieldType field)
{
    mCriteria.remove(field);
}

bool operator==(const ZNExploreSearchParams &a, const ZNExploreSearchParams &b)
{
    return a.mTypesSet == b.mTypesSet && a.mTypes == b.mTypes && a.mTypesOperator == b.mTypesOperator
        && a.mCriteria == b.mCriteria;
}
