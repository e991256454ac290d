#pragma once

#include <QComboBox>
#include <QList>
#include <QStringList>

class QStandardItemModel;

// A drop-down of check items: clicking (or Space on) an item checks or unchecks it and keeps the
// list open; Enter opens a closed list and closes an open one. Closed, it shows the checked
// items' texts. Rebuilding the items keeps the checks by position.
class ComboMarcacao : public QComboBox {
    Q_OBJECT
public:
    explicit ComboMarcacao(QWidget* parent = nullptr);

    void setItens(const QStringList& textos);
    QStringList textos() const;
    bool marcado(int linha) const;
    void setMarcado(int linha, bool marcado);
    QList<int> marcados() const;
    bool aberta() const { return m_aberta; }

    void showPopup() override;
    void hidePopup() override;

Q_SIGNALS:
    // Before the list opens (true) and after it closed (false).
    void aberturaMudou(bool aberta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void alternar(int linha);

    QStandardItemModel* m_modelo;
    bool m_aberta = false;
};
