#pragma once

#include <QDialog>

class QFrame;
class QKeyEvent;
class QToolBar;
class QVBoxLayout;

// Base of the module's windows (not of the message and search dialogs): a fixed frame centred
// on the screen, a white tool strip at the top, and a form-level key preview that applies the
// Enter rule before the focused control sees the key.
class TCF_Global_Form7 : public QDialog {
    Q_OBJECT
public:
    explicit TCF_Global_Form7(QWidget* parent = nullptr);
    ~TCF_Global_Form7() override;

    QFrame* Panel_ToolBar;
    QFrame* Panel_TopToolBar;
    QToolBar* ToolBar1;
    QFrame* Bevel_Panel;

    // Where the derived windows put their own controls, below the tool strip.
    QWidget* clientArea() const { return m_clientArea; }

protected:
    // The Enter rule: in a grid (a QTableView, or its cell editor) move to the next visible
    // column, wrapping to the first, and let the grid have the key (false); elsewhere move the
    // focus to the next control and consume the key (true). Other keys: false.
    bool RegraEnter(QKeyEvent* event);
    // The control that has the key being handled (the window's focused control otherwise).
    QWidget* ActiveControl() const;

    // Form-level key handler: every key press of this window before the focused control gets
    // it; returning true consumes it. The base applies the Enter rule; a window with keys of its
    // own overrides this and calls the base last.
    virtual bool FormKeyPress(QKeyEvent* event);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_clientArea;
    QWidget* m_keyTarget = nullptr;
    bool m_centred = false;
};
