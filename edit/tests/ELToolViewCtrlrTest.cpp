#include "edit/toolwell/ELToolViewCtrlr.h"

#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

// Tool buttons are known by their class, as the widget library names them.
class VemoCropToolButton : public QToolButton
{
    Q_OBJECT
};
class VemoAdjustmentBrushToolButton : public QToolButton
{
    Q_OBJECT
};

// An options bar that counts its refreshes.
class CountingOptionsBar : public QWidget
{
    Q_OBJECT
public:
    Q_INVOKABLE void updateControls() { ++updates; }
    int updates = 0;
};

namespace {

class ToolViewCtrlrTest : public ::testing::Test
{
protected:
    ToolViewCtrlrTest()
    {
        for (QToolButton *button : {static_cast<QToolButton *>(crop), static_cast<QToolButton *>(brush), plain})
            button->setCheckable(true);
    }

    QObject window;
    QToolBar well;
    QStackedWidget groups;
    QStackedWidget options;
    ELToolViewCtrlr ctrlr{&window, &well, &groups, &options};
    VemoCropToolButton *crop = new VemoCropToolButton;
    VemoAdjustmentBrushToolButton *brush = new VemoAdjustmentBrushToolButton;
    QToolButton *plain = new QToolButton;
    CountingOptionsBar *cropOptions = new CountingOptionsBar;
    QWidget *brushOptions = new QWidget;
    QWidget *brushGroup = new QWidget;
};

TEST_F(ToolViewCtrlrTest, ToolsAreKnownByTheirButtonClass)
{
    const ELToolViewCtrlr::ToolInfo cropInfo = ELToolViewCtrlr::toolInfoForButton(crop);
    EXPECT_EQ(cropInfo.toolId, elToolCode("P2cr"));
    EXPECT_EQ(cropInfo.uiId, 1);
    EXPECT_EQ(cropInfo.displayName, QStringLiteral("Crop Tool"));
    // The second class of a row counts like the first.
    EXPECT_EQ(ELToolViewCtrlr::toolInfoForButton(brush).toolId, elToolCode("PTm2"));
    const ELToolViewCtrlr::ToolInfo other = ELToolViewCtrlr::toolInfoForButton(plain);
    EXPECT_EQ(other.toolId, ELToolViewCtrlr::kToolNone);
    EXPECT_TRUE(other.displayName.isEmpty());
    delete plain;
}

TEST_F(ToolViewCtrlrTest, ClickingAToolShowsItsOptionsAndItsGroup)
{
    ctrlr.addToolButton(crop, cropOptions);
    ctrlr.addToolButton(brush, brushOptions, nullptr, brushGroup);
    EXPECT_EQ(crop->parentWidget(), &well);
    EXPECT_EQ(options.count(), 2);

    brush->click();
    EXPECT_EQ(options.currentWidget(), brushOptions);
    EXPECT_EQ(groups.currentWidget(), brushGroup);
    EXPECT_FALSE(groups.isHidden());

    crop->click();
    EXPECT_EQ(options.currentWidget(), cropOptions);
    EXPECT_TRUE(groups.isHidden());
    EXPECT_EQ(cropOptions->updates, 0);
    // Clicked again, the current options bar refreshes its controls.
    crop->click();
    EXPECT_EQ(cropOptions->updates, 1);
    delete plain;
}

TEST_F(ToolViewCtrlrTest, ASilentCheckSwitchesNoOptionsBarOnce)
{
    ctrlr.addToolButton(crop, cropOptions);
    ctrlr.addToolButton(brush, brushOptions);
    options.setCurrentWidget(cropOptions);

    ctrlr.setButtonChecked(brush, true);
    EXPECT_TRUE(brush->isChecked());
    brush->click();
    EXPECT_EQ(options.currentWidget(), cropOptions);
    brush->click();
    EXPECT_EQ(options.currentWidget(), brushOptions);
    delete plain;
}

TEST_F(ToolViewCtrlrTest, ToolsAreSelectedAndClickedById)
{
    ctrlr.addToolButton(crop, cropOptions);
    ctrlr.addToolButton(brush, brushOptions);

    ctrlr.selectToolById(elToolCode("P2cr"));
    EXPECT_TRUE(crop->isChecked());
    EXPECT_EQ(options.currentWidget(), cropOptions);

    ctrlr.clickToolById(elToolCode("PTm2"));
    EXPECT_EQ(options.currentWidget(), brushOptions);

    // Unknown ids change nothing.
    ctrlr.selectToolById(elToolCode("P2tr"));
    ctrlr.clickToolById(elToolCode("P2tr"));
    EXPECT_EQ(options.currentWidget(), brushOptions);
    delete plain;
}

TEST_F(ToolViewCtrlrTest, ARemovedToolLeavesTheWellAndTheStack)
{
    ctrlr.addToolButton(crop, cropOptions);
    ctrlr.addToolButton(plain, brushOptions);
    ctrlr.removeToolButton(crop, cropOptions);
    EXPECT_EQ(ctrlr.toolCount(), 1);
    EXPECT_EQ(options.indexOf(cropOptions), -1);
    EXPECT_NE(crop->parentWidget(), &well);

    options.setCurrentWidget(brushOptions);
    ctrlr.clickToolById(elToolCode("P2cr"));
    EXPECT_FALSE(crop->isChecked());
    crop->click();
    EXPECT_EQ(options.currentWidget(), brushOptions);
    delete crop;
    delete cropOptions;
    delete brush;
}

} // namespace

#include "ELToolViewCtrlrTest.moc"
