#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Tells whether the code that showed a modal dialog is still under way: a modal window is
// showing, or one has closed but the call that showed it (exec) has not returned yet, so that
// the caller, a save in its transaction for one, carries on once it does. Watches every window
// of the application; the window given (a station run modally itself) never counts.
class ModalDialogTracker : public QObject {
public:
    explicit ModalDialogTracker(QWidget* ignored, QObject* parent = nullptr);
    ~ModalDialogTracker() override;

    bool active();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Shown {
        QPointer<QWidget> window;
        int loopLevel; // where the call that showed it runs; its own loop is deeper
    };

    QPointer<QWidget> m_ignored;
    QList<Shown> m_shown;
};
