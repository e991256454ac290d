#pragma once

#include "addressing/Enderecamento.h"
#include "addressing/EnderecamentoGravacao.h"
#include "addressing/EstornoClassificacao.h"
#include "addressing/TelaEnderecamento.h"

#include <QObject>

class TF_ClassificacaoFinal;

// Addressing on the station screen: the address field and drop-down over the day's address list,
// the chamber panel and its refresh moments, "Estornar", the messages and the reasons dialog.
// The rules live in the widget-free classes it owns.
class EnderecamentoEstacao : public QObject, public TelaEnderecamento {
    Q_OBJECT
public:
    explicit EnderecamentoEstacao(TF_ClassificacaoFinal& form);
    ~EnderecamentoEstacao() override;

    Enderecamento& enderecamento() { return m_end; }

    // Reopens the address list for the company and the slaughter date; its first row is the
    // default address.
    void AbrirListaEnderecos();
    // The chamber panel of the list's current row, when the address field has text.
    void atualizarPainelCamara();
    void bEstornoClick();

    // TelaEnderecamento
    void avisoPainel(const QString& texto) override;
    void avisoRotulo(const QString& texto) override;
    void alerta(const QString& texto, int tamanhoFonte) override;
    bool confirmar(const QString& pergunta) override;
    void erro(const QString& texto) override;
    bool motivosDesclassificacao(MotivosDesclassificacao& motivos) override;
    bool campoEnderecoVisivel() const override;
    QString textoEndereco() const override;
    bool listaEnderecoVisivel() const override;
    void focarCampoEndereco() override;
    void focarListaEndereco() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void linhaMudou();
    void mostrarPainel();
    void fechouLista();
    void painelAtual();

    TF_ClassificacaoFinal& m_form;
    Enderecamento m_end;
    EnderecamentoGravacao m_gravacao;
    EstornoClassificacao m_estorno;
};
