#pragma once

// What the export loop, foreground and background tests share: a catalog
// and settings store for the test, photos copied from a real sample, jobs
// of those photos with presets into "out", and a quick writer that copies
// the source (so that loop tests need not encode images).

#include "export/manager/ELExportJobData.h"
#include "export/runner/ELExportLoop.h"
#include "export/tests/ELExportRunnerStageSupport.h"
#include "platform/core/ZNProgress.h"

#include <QtCore/QFileInfo>

namespace ELExportLoopTesting {

using namespace ELExportStageTest;

class LoopTest : public ServicesStageTest
{
protected:

    // Photos A.jpg, B.jpg, ... copied from a real sample.
    QList<PhotoPtr> photos(int count)
    {
        QList<PhotoPtr> list;
        for (int i = 0; i < count; ++i) {
            const QString name = QString(QChar('A' + i)) + QStringLiteral(".jpg");
            list << photoAt(copyOf(testData("photos/th.jpg"), name));
        }
        return list;
    }

    static std::shared_ptr<ELExportJobData> job(const QList<PhotoPtr> &photos,
                                                const QList<std::shared_ptr<ELExportParams2>> &presets)
    {
        auto data = std::make_shared<ELExportJobData>();
        data->photoList = ELExportPhotoList::fromPhotos(photos);
        data->presets = presets;
        return data;
    }

    // A writer that copies the source under the computed name; a photo
    // whose file name is in failures gets that code instead.
    static void copyingWriter(const QHash<QString, int> &failures = {})
    {
        ELExportRunner::Hooks hooks = ELExportRunner::hooks();
        hooks.save = [failures](const SessionPtr &session, const PhotoPtr &photo, const ResultPtr &result) {
            ZNQtPath final;
            if (const int code = ELExportRunner::resolveCollision(session, photo, result, {nullptr, QString()}, final))
                return code;
            if (result->skipped)
                return 0;
            result->writtenPaths.append(final);
            const auto failure = failures.constFind(photo->fileName());
            if (failure != failures.constEnd())
                return failure.value();
            ZNQtPath source;
            photo->sourcePath(source);
            QFile::remove(final.toString());
            return QFile::copy(source.toString(), final.toString()) ? 0 : 1085;
        };
        ELExportRunner::setHooks(hooks);
    }

};

} // namespace ELExportLoopTesting
