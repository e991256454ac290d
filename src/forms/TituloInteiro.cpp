/*
 * Listens to the events of the whole application through a filter on the application object and
 * widens a dialog at the moment it is shown. The filter picks out top-level dialogs, the target
 * width is computed from the title text, and the resize is capped by the screen.
 */
#include "forms/TituloInteiro.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFontMetrics>
#include <QScreen>

#include <algorithm>

namespace {
// The window manager's icon, buttons and padding around the title.
constexpr int kMolduraTitulo = 160;
} // namespace

TituloInteiro::TituloInteiro(QObject* parent) : QObject(parent)
{
    QCoreApplication::instance()->installEventFilter(this);
}

TituloInteiro::~TituloInteiro()
{
    // The application object may be gone before this one; instance() is then null and there is no
    // filter to remove.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

int TituloInteiro::larguraNecessaria(const QWidget* janela)
{
    QFont fonte = QApplication::font();
    fonte.setBold(true);
    return QFontMetrics(fonte).horizontalAdvance(janela->windowTitle()) + kMolduraTitulo;
}

void TituloInteiro::ajustar(QWidget* janela)
{
    if (janela->windowTitle().isEmpty())
        return;
    int largura = larguraNecessaria(janela);
    if (const QScreen* tela = janela->screen())
        largura = std::min(largura, tela->availableGeometry().width());
    // A dialog that cannot grow to the target, such as one of fixed size, keeps its width.
    if (janela->width() >= largura || janela->maximumWidth() < largura)
        return;
    janela->setMinimumWidth(largura);
    janela->resize(largura, janela->height());
}

bool TituloInteiro::eventFilter(QObject* watched, QEvent* event)
{
    // The show event comes before the window is mapped: it opens at its new width.
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* janela = static_cast<QWidget*>(watched);
        if (janela->isWindow() && qobject_cast<QDialog*>(janela))
            ajustar(janela);
    }
    return QObject::eventFilter(watched, event);
}
