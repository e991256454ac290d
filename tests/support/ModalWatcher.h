#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

// Answers modal dialogs while a test runs code that shows them: each new modal widget is handed
// to the handler (which presses a button or closes it) and its visible texts are kept.
class ModalWatcher : public QObject {
public:
    using Handler = std::function<void(QWidget*)>;

    // Without a handler each dialog is accepted as it appears.
    explicit ModalWatcher(Handler handler = {});
    ~ModalWatcher() override;

    int count() const { return m_count; }
    // Texts of the labels and window titles of every dialog seen, in order.
    const QStringList& texts() const { return m_texts; }
    QString allText() const { return m_texts.join(QLatin1Char('\n')); }

    static QStringList visibleTexts(QWidget* widget);
    static void accept(QWidget* dialog);

private:
    void poll();

    Handler m_handler;
    QTimer m_timer;
    QPointer<QWidget> m_last;
    int m_count = 0;
    QStringList m_texts;
};
