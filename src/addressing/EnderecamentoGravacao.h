#pragma once

#include <QVariant>

class Enderecamento;
class EstacaoClassificacao;
class GravacaoClassificacao;
class TelaEnderecamento;

// The address steps of the save, plugged into its seams in the save's order: the checks before
// the transaction, the position check and the address from the weighing while the record is
// posted, the reservation (chamber lock, position and capacity) right before it is written, the
// chamber destination check after it, and the refreshes.
class EnderecamentoGravacao {
public:
    EnderecamentoGravacao(EstacaoClassificacao& estacao, GravacaoClassificacao& gravacao,
                          Enderecamento& enderecamento, TelaEnderecamento& tela);
    ~EnderecamentoGravacao();
    EnderecamentoGravacao(const EnderecamentoGravacao&) = delete;
    EnderecamentoGravacao& operator=(const EnderecamentoGravacao&) = delete;

    // Reading check 11.
    bool validaEnderecos();
    // Record validation: the position of the address resolved from the field.
    bool validaPosicaoEndereco();
    // When the station does not address, the weighing's address.
    void enderecoDaPesagem(const QVariant& enderecoA, const QVariant& enderecoB);
    // Right before the record is written (the field shown).
    bool validaCapacidadeCamara();
    void validaDestinoCamara();
    void atualizaEnderecoAposAplicar();
    // The chamber panel of the list's current row (after a failure, after a commit).
    void atualizaPainelCamara();
    // The address list reopened for the day, back on the address it was on, with its panel.
    void reabreListaNoEndereco(const QVariant& idEndereco);

private:
    int banda() const;

    EstacaoClassificacao& e;
    GravacaoClassificacao& m_gravacao;
    Enderecamento& m_end;
    TelaEnderecamento& m_tela;
};
