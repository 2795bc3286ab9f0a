#pragma once

// Asks the user, from any thread, whether a photo whose sidecar changed
// behind the program's back takes its settings from the sidecar or
// rewrites the sidecar from its local settings. One instance, a child of
// the main window, carries questions from worker threads to the GUI thread;
// an answer may be remembered for later questions in a decision object
// that the host keeps.

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>

class ZNExploreKey;

class ELSidecarUpdateDialog : public QObject
{
    Q_OBJECT
public:
    // One question on its way from the asking thread to the GUI thread.
    struct Params
    {
        QString name;
        bool answered = false;
        bool useLocal = false;
        bool updateFromSidecar = false;
        bool applyToAll = false;
    };

    // The host's remembered answer; the browse module forgets it (stores
    // false, false) whenever it opens another location.
    class Decision
    {
    public:
        virtual ~Decision() = default;
        // Whether the remembered answer covers photos of this folder.
        virtual bool appliesToFolder(const ZNExploreKey &folderKey) const = 0;
        virtual void read(bool &useLocal, bool &updateFromSidecar) const = 0;
        virtual void store(bool useLocal, bool updateFromSidecar) = 0;
    };

    // Connects the question signal to the GUI-thread slot, blocking the
    // asker until the answer is there. Does not make itself the shared one.
    explicit ELSidecarUpdateDialog(QObject *parent = nullptr);
    // Stops being the shared instance.
    ~ELSidecarUpdateDialog() override;

    // Creates the instance as a child of parent and makes it the shared one.
    static ELSidecarUpdateDialog *initialize(QObject *parent);
    static void setSharedInstance(ELSidecarUpdateDialog *instance);
    // Null before initialisation, or once the instance is gone.
    static ELSidecarUpdateDialog *sharedInstance();

    // The setting "AlwaysUpdatePhotoSettingsFromSidecar" as the settings
    // store answers it; without a source the setting's default (on) holds.
    static void setAlwaysUpdateFromSidecarSource(std::function<bool()> source);
    // The host's decision object, not owned; null when it keeps none.
    static void setDecision(Decision *decision);

    // Any thread. True: the outputs hold the answer (both false: no
    // preference). False: the question could not be asked within 100 ms (a
    // modal window or a progress was in the way), or the remembered answer
    // belongs to another folder; the outputs are untouched then.
    static bool runOnMainThread(const QString &path, bool &useLocal, bool &updateFromSidecar);

    // GUI thread: shows the question for the photo's name and fills the
    // outputs; with the setting on, answers "update from sidecar" without
    // asking. Returns the answered flag, which is always false.
    static bool ask(const QString &name, bool &useLocal, bool &updateFromSidecar, bool &applyToAll);

signals:
    void runDialog(ELSidecarUpdateDialog::Params *params);

public slots:
    void onRunDialog(ELSidecarUpdateDialog::Params *params);
};
