#pragma once

#include <QtCore/QList>
#include <QtWidgets/QWidget>

class IVemoPanePreferences;
class QAbstractButton;
class QVBoxLayout;

// A column of collapsible panes. Each pane is a header (disclosure triangle
// and title; a click folds the pane) over a body widget. Whether a pane is
// expanded, and whether the user hid it altogether, is kept in the pane
// preferences under the column's group and the pane's title, and a pane
// added later, or a column given its preferences later, starts in the
// state kept there.
class VemoPanes : public QWidget
{
    Q_OBJECT
public:
    explicit VemoPanes(QWidget *parent = nullptr);
    ~VemoPanes() override;

    // Holds a reference to preferences; null lets go of it.
    void setPreferences(IVemoPanePreferences *preferences);
    IVemoPanePreferences *preferences() const { return mPreferences; }
    // The group the states are kept under; the object name when not set.
    void setPreferencesGroup(const QString &group);
    QString preferencesGroup() const;

    // Adds a pane over body (which the column takes as a child) and returns
    // its index.
    int addPane(const QString &title, QWidget *body);
    int insertPane(int index, const QString &title, QWidget *body);
    // Takes the pane of body out; body is left without a parent.
    void removePane(QWidget *body);

    int paneCount() const { return int(mPanes.size()); }
    int indexOfPane(const QString &title) const;
    int indexOfBody(const QWidget *body) const;
    QWidget *paneBody(int index) const;
    QString paneTitle(int index) const;

    void setPaneExpanded(int index, bool expanded);
    bool isPaneExpanded(int index) const;
    void setPaneUserHidden(int index, bool hidden);
    bool isPaneUserHidden(int index) const;

signals:
    void paneExpandedChanged(int index, bool expanded);

private:
    struct Pane
    {
        QString title;
        QWidget *frame;
        QAbstractButton *header;
        QWidget *body;
        bool expanded = true;
        bool userHidden = false;
    };
    void applyStoredState(Pane &pane);
    void showState(Pane &pane);

    QList<Pane> mPanes;
    QVBoxLayout *mLayout;
    IVemoPanePreferences *mPreferences = nullptr;
    QString mGroup;
};
