#include "support/ModalWatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QMessageBox>
#include <QWidget>

ModalWatcher::ModalWatcher(Handler handler) : m_handler(std::move(handler))
{
    m_timer.setInterval(20);
    connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
    m_timer.start();
}

ModalWatcher::~ModalWatcher() = default;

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

void ModalWatcher::accept(QWidget* dialog)
{
    if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
        if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
            ok->click();
            return;
        }
    }
    if (auto* plain = qobject_cast<QDialog*>(dialog)) {
        plain->accept();
        return;
    }
    dialog->close();
}

void ModalWatcher::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == m_last)
        return;
    m_last = modal;
    ++m_count;
    m_texts << visibleTexts(modal);
    if (m_handler)
        m_handler(modal);
    else
        accept(modal);
}
