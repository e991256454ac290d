#pragma once

#include <QDialog>
#include <memory>

namespace Ui {
class TF_ClassificacaoFinalLayout;
}
class Connection;

// The layout, quantity and port of blank labels. Leaving the layout field checks the layout
// (EtiquetaBranco::validarLayout); F3 or the search button looks one up among the active ones.
class TF_ClassificacaoFinalLayout : public QDialog {
    Q_OBJECT
public:
    explicit TF_ClassificacaoFinalLayout(Connection& conexao, QWidget* parent = nullptr);
    ~TF_ClassificacaoFinalLayout() override;

    void setLayout(int layout, const QString& descricao);
    // The port list and its caption show only once it has items; the first port added comes chosen.
    void adicionarPorta(const QString& porta);

    QString layoutTexto() const;
    int quantidade() const;
    QString porta() const;

    static QString sqlPesquisa();
    void Pesquisar();
    // false: the error box was shown and the focus is back in the field.
    bool validarLayout();

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void ok();

    std::unique_ptr<Ui::TF_ClassificacaoFinalLayout> ui;
    Connection& m_conexao;
    bool m_validando = false;
};
