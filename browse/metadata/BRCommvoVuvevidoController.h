#pragma once

// Ties the three metadata controls of the main window's navigator (star
// rating, like/dislike, colour label) to the browse module: a change in a
// control edits the photos the browse module works on. The navigator is
// shared by every module, so the main window connects the controls only
// while this controller should act (ensureConnected) and disconnects them
// otherwise; each control is connected at most once. GUI thread; the
// update signal may be emitted from any thread.

#include <QtCore/QObject>
#include <QtCore/QString>

class IBRController;

class BRCommvoVuvevidoController : public QObject
{
    Q_OBJECT

public:
    explicit BRCommvoVuvevidoController(IBRController *controller);
    ~BRCommvoVuvevidoController() override;

    // Connects the controls the first time; later calls do nothing. 0.
    int ensureConnected();
    // Undoes ensureConnected. 0.
    int disconnectWidgets();
    bool isConnected() const { return mConnected; }

    // A photo record's like flag (0 none, 2 like, 4 dislike) as the state
    // the like/dislike control shows (0, 1, 2).
    static int likeStateIndex(int likeFlag);

signals:
    void updateMetadataGUISignal(int rating, int likeFlag, const QString &colorLabel);

public slots:
    void onRatingWidgetChanged(int inRating);
    void onLikeDislikeWidgetChanged(int inLikeDislikeState);
    void onColorButtonPressed();
    void onColorWidgetChanged();
    void onUpdateMetadataGUI(int rating, int likeFlag, const QString &colorLabel);

private:
    void wireControls(bool on);

    IBRController *mController;
    bool mConnected = false;
};
