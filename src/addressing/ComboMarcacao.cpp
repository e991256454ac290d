/*
 * Subclasses the Qt combo box so that a check state on each row replaces the single current item
 * as the selection. The check states are kept in the QStandardItemModel alone, and marcados()
 * derives the checked rows from it for both painting and rebuilding. Input to the open list
 * arrives through eventFilter, which toggles rows through alternar and setMarcado; the update()
 * there repaints the closed text. showPopup and hidePopup keep m_aberta in step with the
 * aberturaMudou signal.
 */
#include "addressing/ComboMarcacao.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>

ComboMarcacao::ComboMarcacao(QWidget* parent) : QComboBox(parent), m_modelo(new QStandardItemModel(this))
{
    setModel(m_modelo);
    view()->viewport()->installEventFilter(this);
    view()->installEventFilter(this);
}

void ComboMarcacao::setItens(const QStringList& textos)
{
    // Must be read before clear(), which deletes the items holding the checks. With rows 0 and 2
    // checked, a new list of two texts keeps only row 0 checked.
    const QList<int> antes = marcados();
    m_modelo->clear();
    for (int i = 0; i < textos.size(); ++i) {
        auto* item = new QStandardItem(textos.at(i));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(antes.contains(i) ? Qt::Checked : Qt::Unchecked);
        m_modelo->appendRow(item);
    }
    update();
}

QStringList ComboMarcacao::textos() const
{
    QStringList t;
    for (int i = 0; i < m_modelo->rowCount(); ++i)
        t << m_modelo->item(i)->text();
    return t;
}

bool ComboMarcacao::marcado(int linha) const
{
    const QStandardItem* item = m_modelo->item(linha);
    return item && item->checkState() == Qt::Checked;
}

void ComboMarcacao::setMarcado(int linha, bool marcado)
{
    if (QStandardItem* item = m_modelo->item(linha)) {
        item->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
        update();
    }
}

QList<int> ComboMarcacao::marcados() const
{
    QList<int> m;
    for (int i = 0; i < m_modelo->rowCount(); ++i)
        if (marcado(i))
            m << i;
    return m;
}

void ComboMarcacao::alternar(int linha)
{
    setMarcado(linha, !marcado(linha));
}

void ComboMarcacao::showPopup()
{
    m_aberta = true;
    Q_EMIT aberturaMudou(true);
    QComboBox::showPopup();
}

void ComboMarcacao::hidePopup()
{
    QComboBox::hidePopup();
    // Qt may call hidePopup on a list that is already closed; the flag limits the signal to one
    // per opening.
    if (m_aberta) {
        m_aberta = false;
        Q_EMIT aberturaMudou(false);
    }
}

bool ComboMarcacao::eventFilter(QObject* watched, QEvent* event)
{
    // Passed on, this release would make Qt pick the row and close the list, so it is consumed
    // even when it hits no item.
    if (watched == view()->viewport() && event->type() == QEvent::MouseButtonRelease) {
        const QModelIndex indice = view()->indexAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        if (indice.isValid())
            alternar(indice.row());
        return true; // the list stays open
    }
    if (watched == view() && event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(event)->key();
        if (tecla == Qt::Key_Return || tecla == Qt::Key_Enter) {
            hidePopup();
            return true;
        }
        if (tecla == Qt::Key_Space && view()->currentIndex().isValid()) {
            alternar(view()->currentIndex().row());
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

void ComboMarcacao::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        showPopup();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void ComboMarcacao::paintEvent(QPaintEvent*)
{
    QStylePainter pintor(this);
    QStyleOptionComboBox opcao;
    initStyleOption(&opcao);
    QStringList marcadosTexto;
    for (int i : marcados())
        marcadosTexto << m_modelo->item(i)->text();
    // Checked rows with texts A and C show as "A; C"; with none checked the text is empty.
    opcao.currentText = marcadosTexto.join(QStringLiteral("; "));
    opcao.currentIcon = {};
    pintor.drawComplexControl(QStyle::CC_ComboBox, opcao);
    pintor.drawControl(QStyle::CE_ComboBoxLabel, opcao);
}
