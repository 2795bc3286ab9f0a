#include "files/rename/ELRenameEngine.h"

#include "platform/core/ZNLog.h"
#include "platform/qtcore/services/ZNExploreService.h"
#include "platform/qtcore/services/types/ZNExploreBaseItem.h"
#include "platform/qtcore/services/types/ZNExploreItemLocker.h"
#include "platform/qtcore/services/types/ZNExploreItemType.h"
#include "platform/qtcore/services/types/ZNExploreMetadataProperties.h"

#include <QtCore/QDateTime>
#include <QtCore/QRegularExpression>

#include <cstring>

namespace {

constexpr int kErrUnknownToken = 1025;
constexpr int kErrNoItem = 1026;
constexpr int kErrNoCatalog = 1063;

const QRegularExpression &tokenPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\{[A-Za-z0-9_]+\\}"));
    return pattern;
}

const QRegularExpression &groupPattern()
{
    static const QRegularExpression pattern(QStringLiteral("\\([^\\)]*\\{[A-Za-z0-9_]+\\}\\)"));
    return pattern;
}

// Characters no file name of any supported system may hold.
const QString &invalidCharacters()
{
    static const QString characters = QStringLiteral("\\/:*?\"<>|");
    return characters;
}

struct DateToken {
    const char *key;
    const char *pattern;
};

const DateToken kDateTokens[] = {
    {"date_month_DD_YYYY", "MMMM dd, yyyy"}, {"date_DD_month_YYYY", "dd MMM, yyyy"},
    {"date_YYYY_MM_DD", "yyyyMMdd"},         {"date_DD_MM_YYYY", "ddMMyyyy"},
    {"date_YY_MM_DD", "yyMMdd"},             {"date_DD_MM_YY", "ddMMyy"},
    {"date_YYYY", "yyyy"},                   {"date_ISO", "yyyy-MM-dd"},
    {"date_YY", "yy"},                       {"date_month", "MMMM"},
    {"date_mon", "MMM"},                     {"date_MM", "MM"},
    {"date_DD", "dd"},                       {"date_HH_mm_ss", "HHmmss"},
    {"date_HH", "HH"},                       {"date_mm", "mm"},
    {"date_ss", "ss"},
};

// The metadata copy of the item (one reference for the caller), or null.
ZNExploreMetadataProperties *metadataOf(const ZNExploreBaseItem *item)
{
    return item ? item->metadataCopy() : nullptr;
}

// The capture date in local time (or its own zone), else the file's
// modification date.
QDateTime photoDate(const ZNExploreBaseItem *item)
{
    QDateTime date;
    if (ZNExploreMetadataProperties *metadata = metadataOf(item)) {
        date = metadata->captureDate();
        metadata->Release();
        if (date.isValid() && date.timeSpec() == Qt::UTC)
            date = date.toLocalTime();
    }
    if (!date.isValid()) {
        ZNExploreItemLocker lock(item);
        date = item->modifiedDate();
    }
    return date;
}

QString padded(int number, int width)
{
    QString text = QString::number(qAbs(qint64(number)));
    if (text.size() < width)
        text.prepend(QString(width - text.size(), QLatin1Char('0')));
    if (number < 0)
        text.prepend(QLatin1Char('-'));
    return text;
}

int folderName(const ZNExploreBaseItem *item, QString &value)
{
    ZNExploreService *catalog = ZNExploreService::sharedInstanceAddRef();
    if (!catalog)
        return kErrNoCatalog;
    int result = 0;
    if (!item) {
        result = kErrNoItem;
    } else {
        ZNExploreKey key;
        ZNQtPath ownPath;
        {
            ZNExploreItemLocker lock(item);
            key = item->key();
            ownPath = item->path();
        }
        if (key.isValid()) {
            ZNQtPath path;
            result = catalog->makePhotoPath(key, 64, path);
            ZN_LOG_FAILURE(result);
            value = path.isEmpty() ? QString() : path.pathOnly().fileName();
        } else {
            value = ownPath.pathOnly().fileName();
        }
    }
    catalog->Release();
    return result;
}

} // namespace

ELRenameEngine::RenameEngineContext::RenameEngineContext(const RenameEngineContext &other)
    : outputX(other.outputX), outputY(other.outputY), outputWidth(other.outputWidth),
      outputHeight(other.outputHeight), maxLength(other.maxLength)
{
    setItem(other.mItem);
}

ELRenameEngine::RenameEngineContext &ELRenameEngine::RenameEngineContext::operator=(const RenameEngineContext &other)
{
    if (this != &other) {
        outputX = other.outputX;
        outputY = other.outputY;
        outputWidth = other.outputWidth;
        outputHeight = other.outputHeight;
        maxLength = other.maxLength;
        setItem(other.mItem);
    }
    return *this;
}

ELRenameEngine::RenameEngineContext::~RenameEngineContext()
{
    setItem(nullptr);
}

void ELRenameEngine::RenameEngineContext::setItem(ZNExploreBaseItem *item)
{
    if (item)
        item->AddRef();
    if (mItem)
        mItem->Release();
    mItem = item;
}

int ELRenameEngine::resolveToken(const QString &key, QString &value, const RenameEngineContext &context) const
{
    value.clear();
    QString raw;
    int result = kErrUnknownToken;
    const QByteArray name = key.toLatin1();
    const ZNExploreBaseItem *item = context.item();

    auto sequenceWidth = [&](const char *prefix) -> int {
        // "seq_n" .. "seq_nnnnn": the width is the number of n's.
        const QByteArray rest = name.mid(int(std::strlen(prefix)));
        if (rest.isEmpty() || rest.size() > 5 || rest.count('n') != rest.size())
            return 0;
        return int(rest.size());
    };

    if (name == "filename" || name == "fnumsuffix") {
        if (!item) {
            result = ZN_LOG_FAILURE(kErrNoItem);
        } else {
            ZNExploreItemLocker lock(item);
            const QString base = item->path().baseName();
            if (name == "filename") {
                raw = item->type() == kZNExploreItemVersion ? item->name() : base;
            } else {
                static const QRegularExpression digits(QStringLiteral("[0-9]{4}$"));
                raw = digits.match(base).captured(0);
            }
            result = 0;
        }
    } else if (name == "foldername") {
        result = folderName(item, raw);
        if (result == kErrNoItem)
            ZN_LOG_FAILURE(result);
    } else if (name.startsWith("date_")) {
        for (const DateToken &token : kDateTokens) {
            if (name != token.key)
                continue;
            if (!item) {
                result = ZN_LOG_FAILURE(kErrNoItem);
            } else {
                const QDateTime date = photoDate(item);
                raw = date.isValid() ? date.toString(QLatin1String(token.pattern)) : QString();
                result = 0;
            }
            break;
        }
    } else if (name.startsWith("seq_total_")) {
        if (const int width = sequenceWidth("seq_total_")) {
            raw = padded(total, width);
            result = 0;
        }
    } else if (name.startsWith("seq_")) {
        if (const int width = sequenceWidth("seq_")) {
            raw = padded(sequence.load(), width);
            result = 0;
        }
    } else if (name == "export_dimensions") {
        raw = QStringLiteral("%1x%2").arg(context.outputWidth).arg(context.outputHeight);
        result = 0;
    } else if (name == "dimensions") {
        if (!item) {
            result = ZN_LOG_FAILURE(kErrNoItem);
        } else {
            if (ZNExploreMetadataProperties *metadata = metadataOf(item)) {
                const QSize size = metadata->dimensions();
                metadata->Release();
                raw = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
            }
            result = 0;
        }
    }

    for (const QChar c : invalidCharacters())
        raw.replace(c, QLatin1Char('-'));
    value = raw.trimmed();
    return result;
}

int ELRenameEngine::expandTemplate(const QString &pattern, QString &out, const RenameEngineContext &context) const
{
    QString result;
    qsizetype position = 0;
    QRegularExpressionMatchIterator it = tokenPattern().globalMatch(pattern);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        result += pattern.mid(position, match.capturedStart() - position);
        const QString key = match.captured(0).mid(1, match.capturedLength() - 2);
        QString value;
        const int code = resolveToken(key, value, context);
        if (code) {
            ZN_LOG_FAILURE(code);
            return code;
        }
        result += value;
        position = match.capturedEnd();
    }
    result += pattern.mid(position);
    if (context.maxLength >= 0 && result.size() > context.maxLength)
        result.truncate(context.maxLength);
    out = result;
    return 0;
}

int ELRenameEngine::applyTemplate(const QString &pattern, ZNQtPath &out, const RenameEngineContext &context) const
{
    out.clear();
    // Grouped segments first: each becomes one name-mode expansion.
    QString working = pattern;
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch group = groupPattern().match(working, from);
        if (!group.hasMatch())
            break;
        const QString inner = group.captured(0).mid(1, group.capturedLength() - 2);
        QString expanded;
        if (const int code = expandTemplate(inner, expanded, context)) {
            ZN_LOG_FAILURE(code);
            out.clear();
            return code;
        }
        working.replace(group.capturedStart(), group.capturedLength(), expanded);
        from = group.capturedStart() + expanded.size();
    }

    int result = 0;
    qsizetype position = 0;
    QRegularExpressionMatchIterator it = tokenPattern().globalMatch(working);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString literal = working.mid(position, match.capturedStart() - position).trimmed();
        if (!literal.isEmpty())
            out.append(literal, true);
        const QString key = match.captured(0).mid(1, match.capturedLength() - 2);
        QString value;
        result = resolveToken(key, value, context);
        ZN_LOG_FAILURE(result);
        if (!value.isEmpty())
            out.append(value, true);
        position = match.capturedEnd();
    }
    const QString rest = working.mid(position).trimmed();
    if (!rest.isEmpty())
        out.append(rest, true);
    return result;
}
