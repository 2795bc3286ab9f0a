// Installed models: manifests from the model folders (outside files, so the
// path, hash and parse checks matter), the ranking against the built-ins,
// the tiled ONNX run, and the two model reports.

#include "InferenceTestSupport.h"

#include "platform/qtcore/services/ZNCoreMLEngines.h"
#include "platform/qtcore/services/ZNCoreMLInferenceProvider.h"
#include "platform/qtcore/services/ZNCoreMLInferenceService.h"
#include "platform/qtcore/services/ZNCoreMLOnnxRunner.h"

#include <opencv2/dnn.hpp>

#include <QtCore/QJsonArray>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

using namespace inference_test;

namespace {

class ModelFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        models = root.filePath(QStringLiteral("models"));
        ASSERT_TRUE(QDir().mkpath(models));
        ASSERT_TRUE(QFile::copy(fixture("conv3x3.onnx"), QDir(models).filePath(QStringLiteral("conv.onnx"))));
        service.setModelFolders({models});
        service.setCheckProgram(QStringLiteral(HD_MODEL_CHECK));
    }

    void writeManifest(const QString &name, const QJsonObject &manifest)
    {
        ASSERT_TRUE(writeAll(QDir(models).filePath(name), QJsonDocument(manifest).toJson()));
    }

    ZNCoreMLModelManifest manifest(int id)
    {
        for (const ZNCoreMLModelManifest &m : service.allManifests())
            if (m.id == id)
                return m;
        return ZNCoreMLModelManifest();
    }

    QTemporaryDir root;
    QString models;
    ZNCoreMLInferenceService service;
};

} // namespace

TEST_F(ModelFolder, AValidOnnxModelRanksAboveTheBuiltIn)
{
    writeManifest(QStringLiteral("conv.json"), convManifest(120, QStringLiteral("conv.onnx"), fixtureSha()));
    ASSERT_EQ(service.initialize(nullptr, 0), 0);
    EXPECT_TRUE(manifest(120).valid) << manifest(120).invalidReason.toStdString();
    int id = 0;
    QString name;
    ASSERT_EQ(service.latestModelIDForProblem(QStringLiteral("denoise"), id, name), 0);
    EXPECT_EQ(id, 120);
    EXPECT_EQ(name, QStringLiteral("Conv 120"));
    const QList<ZNCoreMLModelManifest> list = service.manifestsForProblem(QStringLiteral("denoise"));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].id, ZNCoreMLModelStore::kBuiltinDenoiseID);
    int version = 0;
    QString problemName;
    EXPECT_EQ(list[0].problemInfo(QStringLiteral("denoise"), version, problemName), 0);
    EXPECT_EQ(version, 2);
    EXPECT_EQ(list[0].problemInfo(QStringLiteral("deblur"), version, problemName), 1016);
}

TEST_F(ModelFolder, UntrustworthyModelsAreInvalidAndTheBuiltInStays)
{
    // A file outside the models folder, reached by "..", by an absolute path
    // and through a symbolic link; a wrong hash; a file that is not ONNX.
    ASSERT_TRUE(QFile::copy(fixture("conv3x3.onnx"), root.filePath(QStringLiteral("outside.onnx"))));
    ASSERT_TRUE(QFile::link(root.filePath(QStringLiteral("outside.onnx")), QDir(models).filePath(QStringLiteral("link.onnx"))));
    const QByteArray junk("\x08\x07\x12\xffnot a model at all", 24);
    ASSERT_TRUE(writeAll(QDir(models).filePath(QStringLiteral("corrupt.onnx")), junk));
    const QString junkSha = ZNCoreMLModelStore::sha256OfFile(QDir(models).filePath(QStringLiteral("corrupt.onnx")));
    const QString sha = fixtureSha();
    const struct {
        int id;
        QString file, sha;
        const char *reason;
    } cases[] = {
        {121, QStringLiteral("../outside.onnx"), sha, "not inside"},
        {122, root.filePath(QStringLiteral("outside.onnx")), sha, "not inside"},
        {123, QStringLiteral("link.onnx"), sha, "not inside"},
        {124, QStringLiteral("conv.onnx"), QString(64, QLatin1Char('0')), "sha256 mismatch"},
        {125, QStringLiteral("corrupt.onnx"), junkSha, "model check failed"},
        {126, QStringLiteral("missing.onnx"), sha, "not inside"},
    };
    for (const auto &c : cases)
        writeManifest(QStringLiteral("m%1.json").arg(c.id), convManifest(c.id, c.file, c.sha, 64, 8, 9));
    ASSERT_TRUE(writeAll(QDir(models).filePath(QStringLiteral("broken.json")), "{not json"));

    ASSERT_EQ(service.initialize(nullptr, 0), 0);
    for (const auto &c : cases) {
        const ZNCoreMLModelManifest m = manifest(c.id);
        EXPECT_FALSE(m.valid) << c.id;
        EXPECT_TRUE(m.invalidReason.contains(QLatin1String(c.reason))) << c.id << ": " << m.invalidReason.toStdString();
    }
    int id = 0;
    QString name;
    ASSERT_EQ(service.latestModelIDForProblem(QStringLiteral("denoise"), id, name), 0);
    EXPECT_EQ(id, ZNCoreMLModelStore::kBuiltinDenoiseID);
    EXPECT_EQ(service.manifestsForProblem(QStringLiteral("denoise")).size(), 1);
}

TEST_F(ModelFolder, ProblemsWithoutAModelAnswerNotAvailable)
{
    ASSERT_EQ(service.initialize(nullptr, 0), 0);
    int id = 0;
    QString name;
    for (const char *problem : {"segmentation", "matting", "face-detection", "generation", "no such problem"})
        EXPECT_EQ(service.latestModelIDForProblem(QString::fromLatin1(problem), id, name), 1016) << problem;
    ASSERT_EQ(service.latestModelIDForProblem(QStringLiteral("deblur"), id, name), 0);
    EXPECT_EQ(id, ZNCoreMLModelStore::kBuiltinDeblurID);
    // An installed model may bring a problem the program has no engine for.
    writeManifest(QStringLiteral("seg.json"),
                  convManifest(130, QStringLiteral("conv.onnx"), fixtureSha(), 64, 8, 1, QStringLiteral("segmentation")));
    service.shutdown();
    ASSERT_EQ(service.initialize(nullptr, 0), 0);
    QString textID;
    int version = 0;
    ASSERT_EQ(service.latestModelIDForProblem(QStringLiteral("segmentation"), textID, version), 0);
    EXPECT_EQ(textID, QStringLiteral("130"));
    EXPECT_EQ(version, 1);
}

TEST(OnnxRunner, TiledEqualsWholeAndMatchesTheConvolution)
{
    std::shared_ptr<cv::dnn::Net> net;
    ASSERT_EQ(ZNCoreMLOnnxRunner::load(convModel(64, 8), net), 0);
    ASSERT_EQ(ZNCoreMLOnnxRunner::smokeTest(*net, 3), 0);
    cv::Mat image(70, 101, CV_32FC3);
    cv::randu(image, 0.0, 1.0);
    cv::Mat whole, tiled, greyOut;
    ASSERT_EQ(ZNCoreMLOnnxRunner::run(*net, convModel(1024, 8), image, whole), 0);
    int tiles = 0;
    ASSERT_EQ(ZNCoreMLOnnxRunner::run(*net, convModel(24, 6), image, tiled,
                                      [&](int, int count, const cv::Mat &, const cv::Mat &) {
                                          tiles = count;
                                          return true;
                                      }),
              0);
    EXPECT_GT(tiles, 12);
    ASSERT_EQ(tiled.size(), image.size());
    EXPECT_LT(cv::norm(tiled, whole, cv::NORM_INF), 1e-4);
    // Away from the border the network is the plain 3x3 convolution: the
    // centre tap of each channel is 0.6 plus small cross terms, so the output
    // follows the input closely but not exactly.
    const double diff = cv::norm(whole(cv::Rect(2, 2, 97, 66)), image(cv::Rect(2, 2, 97, 66)), cv::NORM_INF);
    EXPECT_GT(diff, 0.01);
    // Grey images are repeated to the network's three channels.
    const cv::Mat grey(40, 40, CV_32FC1, cv::Scalar(0.5));
    ASSERT_EQ(ZNCoreMLOnnxRunner::run(*net, convModel(32, 4), grey, greyOut), 0);
    EXPECT_EQ(greyOut.channels(), 3);
    EXPECT_EQ(ZNCoreMLOnnxRunner::run(*net, convModel(32, 4), cv::Mat(), greyOut), 1005);
}

TEST(OnnxRunner, LoadRefusesBytesThatDoNotMatchTheManifest)
{
    std::shared_ptr<cv::dnn::Net> net;
    ZNCoreMLModelManifest m = convModel(64, 8);
    m.sha256 = QString(64, QLatin1Char('a'));
    EXPECT_EQ(ZNCoreMLOnnxRunner::load(m, net), 1002);
    m.file = QStringLiteral("/nonexistent/model.onnx");
    EXPECT_EQ(ZNCoreMLOnnxRunner::load(m, net), 1059);
    EXPECT_FALSE(net);
}

TEST_F(ModelFolder, CompileAndValidationReportsCoverEveryModel)
{
    writeManifest(QStringLiteral("conv.json"), convManifest(120, QStringLiteral("conv.onnx"), fixtureSha()));
    writeManifest(QStringLiteral("bad.json"), convManifest(121, QStringLiteral("conv.onnx"), QString(64, QLatin1Char('1'))));
    ASSERT_EQ(service.initialize(nullptr, 0), 0);

    QTemporaryDir out;
    ASSERT_EQ(service.modelCompileReport(nullptr, nullptr, out.path(), 30000, 2), 0);
    const QJsonObject compile = QJsonDocument::fromJson(readAll(QDir(out.path()).filePath(QStringLiteral("compile_report.json")))).object();
    const QJsonArray entries = compile.value(QStringLiteral("models")).toArray();
    ASSERT_EQ(entries.size(), 4); // two built-ins, the valid and the invalid model
    for (const QJsonValue &v : entries) {
        const QJsonObject e = v.toObject();
        EXPECT_EQ(e.value(QStringLiteral("milliseconds")).toArray().size(), e.value(QStringLiteral("valid")).toBool() ? 2 : 0)
            << e.value(QStringLiteral("id")).toInt();
    }
    const QList<QByteArray> csv = readAll(QDir(out.path()).filePath(QStringLiteral("compile_report.csv"))).trimmed().split('\n');
    EXPECT_EQ(csv.size(), 5);
    EXPECT_EQ(std::count_if(csv.begin(), csv.end(), [](const QByteArray &l) { return l.contains("sha256 mismatch"); }), 1);

    // Samples for the built-in deblur: one whose expected output is the
    // engine's own, one whose expected output is something else.
    QTemporaryDir samples;
    const QString deblur = QDir(samples.path()).filePath(QStringLiteral("deblur"));
    ASSERT_TRUE(QDir().mkpath(deblur));
    cv::Mat input8;
    scene(Scene::Edges, 64).convertTo(input8, CV_8UC3, 255.0);
    cv::Mat input, expected;
    input8.convertTo(input, CV_32FC3, 1.0 / 255.0);
    ASSERT_EQ(ZNCoreMLEngines::deblur(input, expected, 0.0, 8), 0);
    auto save16 = [](const cv::Mat &img, const QString &path) {
        cv::Mat rgb16;
        img.convertTo(rgb16, CV_16UC3, 65535.0);
        cv::Mat rgba;
        std::vector<cv::Mat> ch;
        cv::split(rgb16, ch);
        ch.push_back(cv::Mat(rgb16.size(), CV_16UC1, cv::Scalar(65535)));
        cv::merge(ch, rgba);
        QImage q(rgba.data, rgba.cols, rgba.rows, int(rgba.step), QImage::Format_RGBA64);
        return q.save(path, "PNG");
    };
    auto save8 = [](const cv::Mat &img8, const QString &path) {
        QImage q(img8.data, img8.cols, img8.rows, int(img8.step), QImage::Format_RGB888);
        return q.save(path, "PNG");
    };
    ASSERT_TRUE(save8(input8, QDir(deblur).filePath(QStringLiteral("a.png"))));
    ASSERT_TRUE(save16(expected, QDir(deblur).filePath(QStringLiteral("a.expected.png"))));
    ASSERT_TRUE(save8(input8, QDir(deblur).filePath(QStringLiteral("b.png"))));
    ASSERT_TRUE(save16(input, QDir(deblur).filePath(QStringLiteral("b.expected.png"))));

    QTemporaryDir report;
    ASSERT_EQ(service.modelValidationReport(nullptr, nullptr, samples.path(), report.path(), 5, 0.001, 0.01), 0);
    const QJsonObject validation =
        QJsonDocument::fromJson(readAll(QDir(report.path()).filePath(QStringLiteral("validation_report.json")))).object();
    const QJsonArray results = validation.value(QStringLiteral("samples")).toArray();
    ASSERT_EQ(results.size(), 2);
    EXPECT_TRUE(results[0].toObject().value(QStringLiteral("passed")).toBool());
    EXPECT_FALSE(results[1].toObject().value(QStringLiteral("passed")).toBool());
    EXPECT_EQ(validation.value(QStringLiteral("failed")).toInt(), 1);
    EXPECT_TRUE(QFileInfo::exists(QDir(report.path()).filePath(QStringLiteral("validation_report.csv"))));

    EXPECT_EQ(service.modelValidationReport(nullptr, nullptr, samples.path(), QStringLiteral("/nonexistent"), 5, 0.001, 0.01),
              1005);
}
