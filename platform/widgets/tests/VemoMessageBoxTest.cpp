#include "platform/widgets/VemoMessageBox.h"

#include "platform/core/ZNLog.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace {

using Button = QMessageBox::StandardButton;

class VemoMessageBoxTest : public ::testing::Test
{
protected:
    void TearDown() override { VemoMessageBox::setTestResponder(nullptr); }

    // Answers every box with `answer` and keeps what was asked.
    void answerWith(int answer)
    {
        VemoMessageBox::setTestResponder([this, answer](VemoMessageBoxRequest &request) {
            asked.append(request);
            return answer;
        });
    }

    QList<VemoMessageBoxRequest> asked;
};

using StaticForm = Button (*)(QWidget *, const QString &, const QString &, QMessageBox::StandardButtons,
                              Button);

struct StaticCase
{
    const char *name;
    StaticForm form;
    VemoMessageBoxRequest::Kind kind;
};

TEST_F(VemoMessageBoxTest, StaticFormsDescribeTheBoxAndReturnTheAnswer)
{
    const StaticCase cases[] = {
        {"critical", &VemoMessageBox::critical, VemoMessageBoxRequest::Critical},
        {"warning", &VemoMessageBox::warning, VemoMessageBoxRequest::Warning},
        {"question", &VemoMessageBox::question, VemoMessageBoxRequest::Question},
        {"information", &VemoMessageBox::information, VemoMessageBoxRequest::Information},
    };
    for (const StaticCase &c : cases) {
        SCOPED_TRACE(c.name);
        asked.clear();
        answerWith(QMessageBox::Cancel);
        const Button result = c.form(nullptr, "Reset All", "Reset everything?",
                                     QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel);
        EXPECT_EQ(result, QMessageBox::Cancel);
        ASSERT_EQ(asked.size(), 1);
        const VemoMessageBoxRequest &r = asked.first();
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.title, "Reset All");
        EXPECT_EQ(r.text, "Reset everything?");
        EXPECT_EQ(r.standardButtons, int(QMessageBox::Ok | QMessageBox::Cancel));
        EXPECT_EQ(r.defaultButton, int(QMessageBox::Cancel));
        EXPECT_TRUE(r.customButtons.isEmpty());
        EXPECT_TRUE(r.checkBoxText.isEmpty());
    }
}

TEST_F(VemoMessageBoxTest, AnswerThatIsNotOnTheBoxGivesNoButton)
{
    answerWith(QMessageBox::Yes);
    EXPECT_EQ(VemoMessageBox::warning(nullptr, "t", "x", QMessageBox::Ok), QMessageBox::NoButton);
}

TEST_F(VemoMessageBoxTest, CustomButtonsAreAnsweredByTextInOrderAdded)
{
    VemoMessageBox::setTestResponder([this](VemoMessageBoxRequest &request) {
        asked.append(request);
        return request.answerFor("Show Log");
    });
    VemoMessageBox box("Import Report", "There were 2 errors.");
    QPushButton *close = box.addButton("Close", QMessageBox::AcceptRole, true);
    QPushButton *showLog = box.addButton("Show Log", QMessageBox::RejectRole, true);
    box.setIcon(QMessageBox::Warning);

    EXPECT_EQ(box.exec(), 1);
    EXPECT_EQ(box.clickedButton(), showLog);
    EXPECT_NE(box.clickedButton(), close);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].customButtons, QStringList({"Close", "Show Log"}));
    EXPECT_EQ(asked[0].kind, VemoMessageBoxRequest::Warning);
}

TEST_F(VemoMessageBoxTest, RelabelledStandardButtonIsFoundByItsNewText)
{
    VemoMessageBox::setTestResponder(
        [](VemoMessageBoxRequest &request) { return request.answerFor("update"); });
    VemoMessageBox box("Update Style", "Update Style?", "Would you like to update the style?",
                       QMessageBox::Save | QMessageBox::Cancel);
    box.setDefaultButton(QMessageBox::Save);
    box.button(QMessageBox::Save)->setText("&Update");
    box.exec();
    EXPECT_EQ(box.standardButton(box.clickedButton()), QMessageBox::Save);
    EXPECT_EQ(box.informativeText(), "Would you like to update the style?");
}

TEST_F(VemoMessageBoxTest, DontShowAgainBoxReportsTheResponderState)
{
    VemoMessageBox::setTestResponder([this](VemoMessageBoxRequest &request) {
        asked.append(request);
        request.checkBoxChecked = true;
        return int(QMessageBox::Ok);
    });
    VemoMessageBox box("Gallery Wrap", "Wings are not previewed.", QMessageBox::Ok | QMessageBox::Cancel,
                       nullptr, true);
    EXPECT_FALSE(box.isDontShowMeThisAgainChecked());
    box.exec();
    EXPECT_TRUE(box.isDontShowMeThisAgainChecked());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_FALSE(asked[0].checkBoxText.isEmpty());
    EXPECT_FALSE(asked[0].checkBoxChecked);

    bool dontShow = true;
    VemoMessageBox::setTestResponder([](VemoMessageBoxRequest &request) {
        EXPECT_TRUE(request.checkBoxChecked);
        request.checkBoxChecked = false;
        return int(QMessageBox::No);
    });
    EXPECT_EQ(VemoMessageBox::questionWithDontShowAgain(nullptr, "Tips", "Show tips?", dontShow),
              QMessageBox::No);
    EXPECT_FALSE(dontShow);
}

// Callers put their own check box into the button row with signals blocked;
// it is described as the box's check box, not as an answer.
TEST_F(VemoMessageBoxTest, CheckBoxInButtonRowIsNotAnAnswer)
{
    VemoMessageBox::setTestResponder([this](VemoMessageBoxRequest &request) {
        asked.append(request);
        request.checkBoxChecked = true;
        return request.answerFor("Okay");
    });
    VemoMessageBox box("Creating Layered Photo", "It is saved as a new file.");
    QPushButton *okay = box.addButton("Okay", QMessageBox::AcceptRole);
    auto *check = new QCheckBox("Don't show this message again");
    check->blockSignals(true);
    box.addButton(check, QMessageBox::ResetRole);

    box.exec();
    EXPECT_EQ(box.clickedButton(), okay);
    EXPECT_TRUE(check->isChecked());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].customButtons, QStringList({"Okay"}));
    EXPECT_EQ(asked[0].checkBoxText, "Don't show this message again");
}

TEST_F(VemoMessageBoxTest, CustomStaticFormReturnsTheIndex)
{
    VemoMessageBox::setTestResponder(
        [](VemoMessageBoxRequest &) { return VemoMessageBoxRequest::customButtonAnswer(2); });
    EXPECT_EQ(VemoMessageBox::custom(nullptr, QMessageBox::Question, "Replace", "Replace it?",
                                     {"Keep Both", "Skip", "Replace"}),
              2);
    VemoMessageBox::setTestResponder([](VemoMessageBoxRequest &) { return 0; });
    EXPECT_EQ(VemoMessageBox::custom(nullptr, QMessageBox::Question, "Replace", "Replace it?", {"A", "B"}), -1);
}

// Without a responder, on a platform without a display, no box may wait for
// a user: the answer is the one that is safe to assume.
TEST_F(VemoMessageBoxTest, WithoutResponderOffscreenAnswersSafelyAndLogs)
{
    ASSERT_FALSE(VemoMessageBox::hasTestResponder());
    ASSERT_TRUE(VemoMessageBox::answersWithoutDialog());

    struct Case
    {
        QMessageBox::StandardButtons buttons;
        Button defaultButton;
        Button expected;
    };
    const Case cases[] = {
        {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok, QMessageBox::Ok},
        {QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton, QMessageBox::Cancel},
        {QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton, QMessageBox::No},
        {QMessageBox::Ok, QMessageBox::NoButton, QMessageBox::Ok},
    };
    ZNLogCapture::start();
    for (const Case &c : cases) {
        ZNLogCapture::clear();
        EXPECT_EQ(VemoMessageBox::question(nullptr, "Title", "Unattended question", c.buttons, c.defaultButton),
                  c.expected);
        EXPECT_TRUE(ZNLogCapture::lines().join('\n').contains("Unattended question"));
    }
    ZNLogCapture::stop();

    VemoMessageBox box("Quit", "Tasks are running.");
    box.addButton("Quit Anyway", QMessageBox::AcceptRole);
    QPushButton *stay = box.addButton("Keep Working", QMessageBox::RejectRole);
    box.exec();
    EXPECT_EQ(box.clickedButton(), stay);
}

} // namespace
