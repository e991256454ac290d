#include "forms/ModalDialogTracker.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>
#include <QWidget>

namespace {
int loopLevel()
{
    return QThread::currentThread()->loopLevel();
}
} // namespace

ModalDialogTracker::ModalDialogTracker(QWidget* ignored, QObject* parent)
    : QObject(parent), m_ignored(ignored)
{
    QCoreApplication::instance()->installEventFilter(this);
}

ModalDialogTracker::~ModalDialogTracker()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool ModalDialogTracker::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* widget = static_cast<QWidget*>(watched);
        if (widget->isWindow() && widget->isModal() && widget != m_ignored) {
            // A dialog shown again (a reused one) keeps a single entry.
            m_shown.removeIf([widget](const Shown& s) { return s.window == widget; });
            m_shown.append({widget, loopLevel()});
        }
    }
    return QObject::eventFilter(watched, event);
}

bool ModalDialogTracker::active()
{
    // A closed dialog's caller has returned once no loop deeper than its own runs.
    const int level = loopLevel();
    m_shown.removeIf(
        [level](const Shown& s) { return (!s.window || !s.window->isVisible()) && level <= s.loopLevel; });
    return !m_shown.isEmpty();
}
