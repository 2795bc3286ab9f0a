#pragma once

#include "platform/widgets/VemoFramePane.h"

#include "platform/widgets/VemoPaneHeader.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>

class QDropEvent;
class QVBoxLayout;
class VemoPaneControlsWidget;
class VemoPanes;

// One pane of a pane column (VemoPanes): a framed header line over a body.
// When the body is a VemoPaneControlsWidget, the header is that widget's
// own, so its name, switch and menu follow the body; any other body gets a
// header of the pane's. A click on the header asks the column to select the
// pane (when selectable); the disclosure folds the body. A moveable pane
// can be dragged by its header to another place in the column: it reports
// paneMoved and leaves the actual move to whoever owns the order. Drops of
// the accepted kinds report the column index they landed at.
class VemoPane : public VemoFramePane
{
    Q_OBJECT
public:
    explicit VemoPane(QWidget *parent = nullptr);
    ~VemoPane() override;

    // The pane takes body as a child; a previous body is deleted.
    void setBody(QWidget *body);
    QWidget *body() const { return mBody; }
    VemoPaneControlsWidget *controlsWidget() const;
    // Gives the body back without a parent (its header goes back to it).
    QWidget *takeBody();
    // The id of the controls body, or the pane's own when the body is
    // something else.
    int paneID() const;

    VemoPaneHeader *header() const { return mHeader; }
    void setLeftHeaderWidget(QWidget *widget);
    QWidget *leftHeaderWidget() const;
    void setRightHeaderWidget(QWidget *widget);
    QWidget *rightHeaderWidget() const;

    void setHeaderName(const QString &name);
    QString headerName() const;
    void setHeaderNameEditable(bool editable);
    void setOnOffEnabled(bool enabled);
    void setOnOffVisible(bool visible);

    void setExpanded(bool expanded);
    bool isExpanded() const;
    void setPaneExpanded(bool expanded) override { setExpanded(expanded); }

    void setSelectable(bool selectable);
    bool isSelectable() const { return mSelectable; }
    void setMoveable(bool moveable);
    // A pane moves only when both it and its column allow it.
    bool isMoveable() const { return mMoveable; }

    void setAcceptableMimeTypes(const QStringList &types);
    QStringList acceptableMimeTypes() const { return mMimeTypes; }

    VemoPanes *container() const;

signals:
    void expandedChanged(bool expanded);
    // The user dragged the pane from column index from to the gap before
    // index to (counted before the move).
    void paneMoved(int from, int to);
    // Accepted data was dropped; index is the column gap it belongs to.
    void dropAtIndex(QDropEvent *event, int index);
    // A press on the header or the body asks for selection.
    void selectionRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void useHeader(VemoPaneHeader *header);
    void showExpanded(bool expanded);
    bool accepts(const QDropEvent *event) const;
    int dropIndex(const QPoint &pos) const;

    QVBoxLayout *mLayout;
    QPointer<VemoPaneHeader> mHeader;
    VemoPaneHeader *mOwnHeader;
    // Watches a borrowed header (a controls widget's), which its owner may
    // delete while this pane still shows it.
    QMetaObject::Connection mHeaderWatch;
    QPointer<QWidget> mBody;
    QPointer<QWidget> mFooter;
    int mOwnID;
    bool mExpanded = true;
    bool mSelectable = true;
    bool mMoveable = false;
    QStringList mMimeTypes;
    QPoint mPressPos;
    bool mDragging = false;
};
