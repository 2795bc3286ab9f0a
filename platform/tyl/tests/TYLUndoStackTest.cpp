// The host's undo stack: a push applies the command once and is announced
// with a command that is alive on the stack, whether it was appended,
// merged into the previous one or gathered in a macro; a dropped command is
// not announced; the undo limit and undo and redo behave as QUndoStack's.

#include "platform/tyl/TYLUndoStack.h"

#include <QtCore/QList>

#include <gtest/gtest.h>

#include <set>

namespace {

// The document the commands edit, and the commands that are alive.
struct Document {
    int value = 0;
    int redos = 0;
    std::set<const QUndoCommand *> alive;
};

// Adds step to the document's value. Commands with a merge id merge with a
// previous one of the same id by adding up their steps; a step of 0 makes
// the command obsolete once applied.
class AddCommand : public QUndoCommand
{
public:
    AddCommand(Document &doc, int step, int mergeId = -1)
        : mDoc(doc), mStep(step), mMergeId(mergeId)
    {
        mDoc.alive.insert(this);
    }
    ~AddCommand() override { mDoc.alive.erase(this); }

    void redo() override
    {
        mDoc.value += mStep;
        ++mDoc.redos;
        setObsolete(mStep == 0);
    }
    void undo() override { mDoc.value -= mStep; }
    int id() const override { return mMergeId; }
    bool mergeWith(const QUndoCommand *other) override
    {
        mStep += static_cast<const AddCommand *>(other)->mStep;
        setObsolete(mStep == 0);
        return true;
    }
    int step() const { return mStep; }

private:
    Document &mDoc;
    int mStep;
    int mMergeId;
};

// The commands the stack announced, checked for being alive when heard.
struct Announcements {
    QList<QUndoCommand *> commands;
    bool allAlive = true;

    Announcements(TYLUndoStack &stack, const Document &doc)
    {
        QObject::connect(&stack, &TYLUndoStack::undoCommandPushed, [this, &doc](QUndoCommand *c) {
            allAlive = allAlive && doc.alive.count(c) == 1;
            commands.append(c);
        });
    }
};

} // namespace

TEST(TYLUndoStack, PushAppliesOnceAndAnnouncesTheCommand)
{
    Document doc;
    TYLUndoStack stack;
    Announcements heard(stack, doc);

    auto *first = new AddCommand(doc, 5);
    stack.push(first);
    EXPECT_EQ(doc.redos, 1);
    EXPECT_EQ(doc.value, 5);
    EXPECT_EQ(heard.commands, QList<QUndoCommand *>{first});

    auto *second = new AddCommand(doc, 2);
    stack.push(second);
    EXPECT_EQ(doc.redos, 2);
    EXPECT_EQ(heard.commands, (QList<QUndoCommand *>{first, second}));
    EXPECT_TRUE(heard.allAlive);

    // Undo and redo work as on any QUndoStack and announce nothing.
    stack.undo();
    EXPECT_EQ(doc.value, 5);
    stack.redo();
    EXPECT_EQ(doc.value, 7);
    EXPECT_EQ(doc.redos, 3);
    EXPECT_EQ(heard.commands.size(), 2);

    // A push after an undo drops the undone command and still announces.
    stack.undo();
    auto *third = new AddCommand(doc, 10);
    stack.push(third);
    EXPECT_EQ(doc.value, 15);
    EXPECT_EQ(stack.count(), 2);
    EXPECT_EQ(heard.commands.last(), third);
    EXPECT_TRUE(heard.allAlive);

    stack.push(nullptr);
    EXPECT_EQ(stack.count(), 2);
}

// A merged command is deleted by the push: the announcement names the
// command it was merged into. One that merged to nothing, or that was
// obsolete by itself, leaves nothing to announce.
TEST(TYLUndoStack, MergedAndDroppedCommands)
{
    Document doc;
    TYLUndoStack stack;
    Announcements heard(stack, doc);

    auto *drag = new AddCommand(doc, 1, 7);
    stack.push(drag);
    stack.push(new AddCommand(doc, 2, 7));
    stack.push(new AddCommand(doc, 3, 7));
    EXPECT_EQ(doc.redos, 3);
    EXPECT_EQ(doc.value, 6);
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(drag->step(), 6);
    EXPECT_EQ(heard.commands, (QList<QUndoCommand *>{drag, drag, drag}));
    EXPECT_TRUE(heard.allAlive);
    stack.undo();
    EXPECT_EQ(doc.value, 0);
    stack.redo();

    // A command whose own step is 0 is dropped.
    stack.push(new AddCommand(doc, 0));
    EXPECT_EQ(stack.count(), 1);
    EXPECT_EQ(heard.commands.size(), 3);

    // Merging to a step of 0 takes both away.
    stack.push(new AddCommand(doc, -6, 7));
    EXPECT_EQ(doc.value, 0);
    EXPECT_EQ(stack.count(), 0);
    EXPECT_EQ(heard.commands.size(), 3);
    EXPECT_TRUE(doc.alive.empty());
}

// Commands pushed inside a macro belong to it: the stack announces the
// macro once, when the outermost one ends.
TEST(TYLUndoStack, MacroIsAnnouncedWhenItEnds)
{
    Document doc;
    TYLUndoStack stack;
    Announcements heard(stack, doc);
    QList<const QUndoCommand *> macros;
    QObject::connect(&stack, &TYLUndoStack::undoCommandPushed, [&](QUndoCommand *c) {
        if (!doc.alive.count(c))
            macros.append(c);
    });

    stack.push(new AddCommand(doc, 1));
    stack.beginMacro(QStringLiteral("Rate and label"));
    stack.push(new AddCommand(doc, 2));
    stack.beginMacro(QStringLiteral("Label"));
    stack.push(new AddCommand(doc, 3, 4));
    stack.push(new AddCommand(doc, 4, 4));
    stack.endMacro();
    EXPECT_EQ(heard.commands.size(), 1);
    stack.endMacro();

    EXPECT_EQ(doc.value, 10);
    EXPECT_EQ(doc.redos, 4);
    ASSERT_EQ(heard.commands.size(), 2);
    EXPECT_EQ(macros, QList<const QUndoCommand *>{stack.command(1)});
    EXPECT_EQ(stack.command(1)->text(), "Rate and label");
    stack.undo();
    EXPECT_EQ(doc.value, 1);
}

TEST(TYLUndoStack, UndoLimitKeepsTheNewestCommands)
{
    for (int limit : {1, 3}) {
        SCOPED_TRACE(limit);
        Document doc;
        TYLUndoStack stack;
        stack.setUndoLimit(limit);
        Announcements heard(stack, doc);

        for (int step = 1; step <= 5; ++step)
            stack.push(new AddCommand(doc, step * 10));
        EXPECT_EQ(doc.value, 150);
        EXPECT_EQ(doc.redos, 5);
        EXPECT_EQ(stack.count(), limit);
        EXPECT_EQ(int(doc.alive.size()), limit);
        EXPECT_EQ(heard.commands.size(), 5);
        EXPECT_TRUE(heard.allAlive);

        while (stack.canUndo())
            stack.undo();
        // Only the newest commands can be undone: 50, then 40 and 30.
        EXPECT_EQ(doc.value, limit == 1 ? 100 : 30);
        stack.redo();
        EXPECT_EQ(doc.value, limit == 1 ? 150 : 60);
    }
}
