#include "platform/qtcore/ZNQtLog.h"

#include "platform/core/ZNLog.h"

#include <QtCore/QDebug>
#include <QtCore/QTextStream>

void ZNQtLog::write(const LogParams &params, const QString &message)
{
    if (params.filter && !params.filter(message))
        return;
    if (params.flags & kToDebug) {
        const QString prefix = params.formatter ? params.formatter(params)
                                                : (params.name.isEmpty() ? QString() : params.name + QStringLiteral(": "));
        qDebug().noquote() << prefix + message;
    }
    if (params.flags & kToStream) {
        if (params.stream) {
            *params.stream << message << Qt::endl;
        } else {
            const QByteArray utf8 = message.toUtf8();
            ZNLogUTF8("%s", utf8.constData());
        }
    }
}
