#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QWidget;

// Answers modal dialogs while a test runs code that shows them, and keeps what each showed.
// Every time a modal window is shown (a dialog reused for a second call counts again), it gets the next
// queued answer (or the default, OK): press OK, press Cancel, choose a port of the message dialog's port list
// and press OK, close it with the window's close button, or leave it alone (for dialogs that close
// themselves). A handler given to the constructor replaces the answers. Works by object names, so it needs no
// GUI code: OK is SpeedButton1 / B_Ok / btnOk, Cancel is btnCancelar / B_Cancelar / btnCancela, the port list
// is ComboBox1; a QMessageBox answers through its standard buttons.
class ModalWatcher : public QObject {
public:
    using Handler = std::function<void(QWidget*)>;

    struct Answer {
        enum class Kind { Ok, Cancel, Close, Port, Leave };
        Kind kind = Kind::Ok;
        QString port;

        static Answer ok() { return {Kind::Ok, {}}; }
        static Answer cancel() { return {Kind::Cancel, {}}; }
        static Answer close() { return {Kind::Close, {}}; }
        static Answer leave() { return {Kind::Leave, {}}; }
        static Answer choosePort(const QString& port) { return {Kind::Port, port}; }
    };

    // What one dialog showed when it appeared.
    struct Seen {
        QString objectName; // "F_Mensagem7", "F_VerificaSenha", ... (empty for a plain box)
        QString title;
        QString message;     // the message dialog's visible text, or a message box's text
        int fontSize = 0;    // point size of the label that holds the message
        QStringList texts;   // every visible label text
        QStringList buttons; // captions of the visible buttons
        QString port;        // current item of a visible port list
        bool portListShown = false;
        QString icon; // "critical", "warning", "information", "question" for a message box
    };

    // Without a handler each dialog gets the queued answers, then the default answer.
    explicit ModalWatcher(Handler handler = {});
    ~ModalWatcher() override;

    void answer(const Answer& next) { m_answers << next; }
    void setDefaultAnswer(const Answer& answer) { m_default = answer; }

    int count() const { return m_count; }
    const QList<Seen>& seen() const { return m_seen; }
    const Seen& last() const { return m_seen.last(); }
    // Texts of the labels and window titles of every dialog seen, in order.
    const QStringList& texts() const { return m_texts; }
    QString allText() const { return m_texts.join(QLatin1Char('\n')); }

    // Processes events until `count` dialogs were seen; false on time-out.
    bool waitForCount(int count, int timeoutMs = 5000);

    static QStringList visibleTexts(QWidget* widget);
    static Seen describe(QWidget* dialog);
    static void accept(QWidget* dialog); // presses OK
    static void pressOk(QWidget* dialog);
    static void pressCancel(QWidget* dialog);
    static void choosePort(QWidget* dialog, const QString& port);
    static void apply(QWidget* dialog, const Answer& answer);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void handle(QWidget* modal);

    Handler m_handler;
    QList<Answer> m_answers;
    Answer m_default;
    int m_count = 0;
    QStringList m_texts;
    QList<Seen> m_seen;
};
