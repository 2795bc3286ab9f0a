// Settings that need widgets: dialog geometry and splitter states, and the
// start-up's answer to a settings product without a store. Each test makes
// its own application object (this test program has none).

#include "app/settings/ELSettings.h"
#include "app/shell/ELApplication.h"
#include "platform/core/ZNLog.h"
#include "platform/tyl/TYLSettings.h"
#include "platform/widgets/VemoMessageBox.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

int gArgc = 1;
char gProgram[] = "app_tests";
char *gArgv[] = {gProgram, nullptr};

class SettingsWidgets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = std::make_unique<QApplication>(gArgc, gArgv);
        ASSERT_TRUE(dir.isValid());
        settings = std::make_unique<ELSettings>(new TYLSettings(dir.filePath(QStringLiteral("Hushdesk.ini"))));
    }
    void TearDown() override
    {
        settings.reset();
        app.reset();
    }

    QTemporaryDir dir;
    std::unique_ptr<QApplication> app;
    std::unique_ptr<ELSettings> settings;
};

// A dialog with a named splitter inside a nested widget and an unnamed one.
struct SplitDialog
{
    SplitDialog()
    {
        auto *inner = new QWidget(&dialog);
        auto *layout = new QVBoxLayout(&dialog);
        layout->addWidget(inner);
        auto *innerLayout = new QVBoxLayout(inner);
        named = new QSplitter(Qt::Horizontal, inner);
        named->setObjectName(QStringLiteral("mainSplitter"));
        named->addWidget(new QLabel(QStringLiteral("left")));
        named->addWidget(new QLabel(QStringLiteral("right")));
        innerLayout->addWidget(named);
        unnamed = new QSplitter(Qt::Vertical, &dialog);
        unnamed->addWidget(new QLabel(QStringLiteral("top")));
        unnamed->addWidget(new QLabel(QStringLiteral("bottom")));
        layout->addWidget(unnamed);
        dialog.resize(600, 400);
        dialog.show();
        QApplication::processEvents();
    }
    QDialog dialog;
    QSplitter *named = nullptr;
    QSplitter *unnamed = nullptr;
};

TEST_F(SettingsWidgets, DialogGeometryAndSplittersComeBack)
{
    QList<int> namedSizes;
    QList<int> unnamedSizes;
    {
        SplitDialog saved;
        saved.named->setSizes({100, 480});
        saved.unnamed->setSizes({50, 250});
        namedSizes = saved.named->sizes();
        unnamedSizes = saved.unnamed->sizes();
        settings->saveDialogState(&saved.dialog);
    }
    EXPECT_TRUE(settings->contains(QStringLiteral("QDialogGeometry")));
    EXPECT_TRUE(settings->contains(QStringLiteral("QDialogSplitterState-mainSplitter")));
    // A splitter without a name uses the key that ends with the dash.
    EXPECT_TRUE(settings->contains(QStringLiteral("QDialogSplitterState-")));

    SplitDialog restored;
    restored.named->setSizes({300, 280});
    restored.unnamed->setSizes({150, 150});
    settings->restoreDialogState(&restored.dialog);
    EXPECT_EQ(restored.named->sizes(), namedSizes);
    EXPECT_EQ(restored.unnamed->sizes(), unnamedSizes);
}

TEST_F(SettingsWidgets, NothingSavedLeavesTheDialogAlone)
{
    SplitDialog fresh;
    fresh.dialog.setGeometry(20, 30, 640, 420);
    fresh.named->setSizes({200, 400});
    const QRect geometry = fresh.dialog.geometry();
    const QList<int> sizes = fresh.named->sizes();
    settings->restoreDialogState(&fresh.dialog);
    EXPECT_EQ(fresh.dialog.geometry(), geometry);
    EXPECT_EQ(fresh.named->sizes(), sizes);
}

TEST_F(SettingsWidgets, StartUpStopsWithAMessageWithoutAStore)
{
    QStringList shown;
    VemoMessageBox::setTestResponder([&](VemoMessageBoxRequest &request) {
        shown << request.text;
        return int(QMessageBox::Ok);
    });
    ZNLogCapture::clear();
    ZNLogCapture::start();
    const int result = ELApplication::openSettingsStore([]() -> ELSettings * { return nullptr; });
    ZNLogCapture::stop();
    VemoMessageBox::setTestResponder(nullptr);

    EXPECT_EQ(result, 1016);
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().contains(QLatin1String("could not be opened"))) << shown.first().toStdString();
    EXPECT_FALSE(ZNLogCapture::lines().filter(QStringLiteral("Event 1016")).isEmpty());

    // With a store nothing is shown.
    EXPECT_EQ(ELApplication::openSettingsStore([this] { return settings.get(); }), 0);
}

} // namespace
