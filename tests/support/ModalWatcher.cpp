/*
 * Catches modal windows as they are shown, records their contents and answers them, so that code
 * blocked in a dialog's event loop can go on. The application-wide event filter queues a call to
 * handle for each one. There the dialog is counted and described first and answered last, because
 * the answer may close it. The static methods keep no state, so a handler can call them on the
 * dialog it is given.
 */
#include "support/ModalWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QWidget>

namespace {
// Returns the first name in list order whose button is both visible and enabled. A hidden or
// disabled match is passed over, and null lets the caller try another way.
QAbstractButton* namedButton(QWidget* dialog, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        auto* button = dialog->findChild<QAbstractButton*>(QString::fromLatin1(name));
        if (button && button->isVisible() && button->isEnabled())
            return button;
    }
    return nullptr;
}

QString iconName(QMessageBox::Icon icon)
{
    switch (icon) {
    case QMessageBox::Critical:
        return QStringLiteral("critical");
    case QMessageBox::Warning:
        return QStringLiteral("warning");
    case QMessageBox::Information:
        return QStringLiteral("information");
    case QMessageBox::Question:
        return QStringLiteral("question");
    // A box without an icon gives an empty text.
    default:
        return {};
    }
}
} // namespace

ModalWatcher::ModalWatcher(Handler handler) : m_handler(std::move(handler))
{
    // A filter on the application object sees the events of its widgets, so the QApplication must
    // exist before the watcher.
    qApp->installEventFilter(this);
}

ModalWatcher::~ModalWatcher()
{
    qApp->removeEventFilter(this);
}

bool ModalWatcher::eventFilter(QObject* watched, QEvent* event)
{
    // Child widgets get show events too; the window and modal tests below leave only the dialogs
    // themselves.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->isModal()) {
            // Answered from the dialog's own event loop, once its show handling is over.
            QPointer<QWidget> modal(widget);
            QMetaObject::invokeMethod(
                this,
                [this, modal] {
                    // By the time the queued call runs the dialog may be deleted, which makes the
                    // QPointer null, or already closed; neither is counted.
                    if (modal && modal->isVisible())
                        handle(modal);
                },
                Qt::QueuedConnection);
        }
    }
    // The event is passed on, so the dialog still shows as usual.
    return QObject::eventFilter(watched, event);
}

// The window title comes first, then the labels. A label inside a hidden panel does not count as
// visible.
QStringList ModalWatcher::visibleTexts(QWidget* widget)
{
    QStringList texts;
    if (!widget->windowTitle().isEmpty())
        texts << widget->windowTitle();
    const QList<QLabel*> labels = widget->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

ModalWatcher::Seen ModalWatcher::describe(QWidget* dialog)
{
    Seen seen;
    seen.objectName = dialog->objectName();
    seen.title = dialog->windowTitle();
    const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        if (label->isVisible() && !label->text().isEmpty())
            seen.texts << label->text();
    }
    const QList<QAbstractButton*> buttons = dialog->findChildren<QAbstractButton*>();
    for (QAbstractButton* button : buttons) {
        if (button->isVisible() && !button->text().isEmpty())
            seen.buttons << button->text();
    }
    // A message box carries its own text and icon, so the search by label name and the port list
    // are skipped.
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        seen.message = box->text();
        seen.icon = iconName(box->icon());
        return seen;
    }
    // The message dialog: whichever of its three message labels is in use.
    for (const char* name : {"lblMensagem2", "Panel1", "lblMensagem"}) {
        auto* label = dialog->findChild<QLabel*>(QString::fromLatin1(name));
        if (label && label->isVisible() && !label->text().isEmpty()) {
            seen.message = label->text();
            // This is -1 when the label's font was set in pixels.
            seen.fontSize = label->font().pointSize();
            break;
        }
    }
    if (auto* ports = dialog->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
        ports && ports->isVisible()) {
        seen.portListShown = true;
        seen.port = ports->currentText();
    }
    // With none of the named labels in use, all visible label texts stand in for the message,
    // without the window title.
    if (seen.message.isEmpty())
        seen.message = seen.texts.join(QLatin1Char('\n'));
    return seen;
}

void ModalWatcher::pressOk(QWidget* dialog)
{
    // Tries the most specific way first: a standard button, then a named button, then accept, then
    // closing the window. Clicking runs the button's own handlers, which accept alone would
    // bypass.
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        for (QMessageBox::StandardButton b : {QMessageBox::Ok, QMessageBox::Yes}) {
            if (QAbstractButton* button = box->button(b)) {
                button->click();
                return;
            }
        }
    }
    if (QAbstractButton* ok = namedButton(dialog, {"SpeedButton1", "B_Ok", "btnOk"})) {
        ok->click();
        return;
    }
    if (auto* plain = qobject_cast<QDialog*>(dialog)) {
        plain->accept();
        return;
    }
    dialog->close();
}

void ModalWatcher::accept(QWidget* dialog)
{
    pressOk(dialog);
}

// Same order as pressOk, with Cancel before No and reject in place of accept.
void ModalWatcher::pressCancel(QWidget* dialog)
{
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        for (QMessageBox::StandardButton b : {QMessageBox::Cancel, QMessageBox::No}) {
            if (QAbstractButton* button = box->button(b)) {
                button->click();
                return;
            }
        }
    }
    if (QAbstractButton* cancel = namedButton(dialog, {"btnCancelar", "B_Cancelar", "btnCancela"})) {
        cancel->click();
        return;
    }
    if (auto* plain = qobject_cast<QDialog*>(dialog)) {
        plain->reject();
        return;
    }
    dialog->close();
}

void ModalWatcher::choosePort(QWidget* dialog, const QString& port)
{
    auto* ports = dialog->findChild<QComboBox*>(QStringLiteral("ComboBox1"));
    if (ports) {
        const int index = ports->findText(port);
        // A missing port ends the whole test program. Without a port list, the port is ignored and
        // OK is still pressed.
        if (index < 0)
            qFatal("port %s is not in the list", qPrintable(port));
        ports->setCurrentIndex(index);
    }
    pressOk(dialog);
}

void ModalWatcher::apply(QWidget* dialog, const Answer& answer)
{
    switch (answer.kind) {
    case Answer::Kind::Ok:
        pressOk(dialog);
        break;
    case Answer::Kind::Cancel:
        pressCancel(dialog);
        break;
    case Answer::Kind::Close:
        dialog->close();
        break;
    case Answer::Kind::Port:
        choosePort(dialog, answer.port);
        break;
    // Nothing is pressed, so the code under test has to close the dialog itself.
    case Answer::Kind::Leave:
        break;
    }
}

// The count runs from the watcher's construction, not from this call: after two dialogs, waiting
// for one more means passing 3.
bool ModalWatcher::waitForCount(int count, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_count >= count; }, timeoutMs);
}

void ModalWatcher::handle(QWidget* modal)
{
    ++m_count;
    m_texts << visibleTexts(modal);
    m_seen << describe(modal);
    // With a handler, queued answers are never used.
    if (m_handler) {
        m_handler(modal);
        return;
    }
    // The answer leaves the queue before it is applied, so a dialog opened by that click takes the
    // following one. With Cancel and Port queued, the first dialog is cancelled, the second gets
    // the port and the third the default.
    apply(modal, m_answers.isEmpty() ? m_default : m_answers.takeFirst());
}
