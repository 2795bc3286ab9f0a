#pragma once

// The criteria of one node of a catalog search: which item types to find,
// and per search field a value with its operator. A getter answers true
// when its criterion is set. The catalog service reads these when it runs
// a search; the browse and search widgets fill them.

#include <QtCore/QMap>
#include <QtCore/QMetaType>
#include <QtCore/QSet>
#include <QtCore/QVariant>

class ZNExploreSearchParams {
public:
    typedef int SearchFieldType;
    typedef int SearchOperator;   // 1 equals, 3 does not equal, 14 at least, 17 in the range, ...

    // A criterion's value; the range end counts only with the range operator.
    struct _Value {
        QVariant value;
        QVariant rangeEnd;

        _Value() = default;
        explicit _Value(const QVariant &inValue, const QVariant &inRangeEnd = QVariant())
            : value(inValue), rangeEnd(inRangeEnd) {}
        friend bool operator==(const _Value &a, const _Value &b)
        {
            return a.value == b.value && a.rangeEnd == b.rangeEnd;
        }
    };

    void setTypes(const QSet<int> &itemTypes, SearchOperator op);
    bool getTypes(QSet<int> &itemTypes, SearchOperator &op) const;

    void setCriterion(SearchFieldType field, const _Value &value, SearchOperator op);
    bool getCriterion(SearchFieldType field, _Value &value, SearchOperator &op) const;
    void removeCriterion(SearchFieldType field);
    QList<SearchFieldType> fields() const { return mCriteria.keys(); }

    bool isEmpty() const { return !mTypesSet && mCriteria.isEmpty(); }

    friend bool operator==(const ZNExploreSearchParams &a, const ZNExploreSearchParams &b);

private:
    struct Criterion {
        _Value value;
        SearchOperator op = 0;
        friend bool operator==(const Criterion &a, const Criterion &b) { return a.op == b.op && a.value == b.value; }
    };

    bool mTypesSet = false;
    QSet<int> mTypes;
    SearchOperator mTypesOperator = 0;
    QMap<SearchFieldType, Criterion> mCriteria;
};

Q_DECLARE_METATYPE(ZNExploreSearchParams)
