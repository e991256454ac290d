#pragma once

#include "addressing/Enderecamento.h"
#include "addressing/TelaEnderecamento.h"
#include "station/save/GravacaoClassificacao.h"

#include <QList>
#include <QVariant>
#include <memory>
#include <optional>

class EstacaoClassificacao;
class MotivosDesclassificacao;
class TelaEnderecamento;

// The address steps of the save, plugged into its seams in the save's order: the checks before
// the transaction, the chosen address, its position and capacity and the address from the
// weighing while the record is posted, the chamber destination check after it, the reservation
// (chamber lock, position, products and capacity again) right before the commit, and the
// refreshes. Refusals met inside the transaction come back to be shown after it.
class EnderecamentoGravacao {
public:
    EnderecamentoGravacao(EstacaoClassificacao& estacao, GravacaoClassificacao& gravacao,
                          Enderecamento& enderecamento, TelaEnderecamento& tela);
    ~EnderecamentoGravacao();
    EnderecamentoGravacao(const EnderecamentoGravacao&) = delete;
    EnderecamentoGravacao& operator=(const EnderecamentoGravacao&) = delete;

    // Reading check 11.
    bool validaEnderecos();
    // The list row the address field shows, by its key (null when the field shows none).
    QVariant enderecoEscolhido() const;
    // Record validation: the position of the chosen address.
    GravacaoClassificacao::Recusa validaPosicaoEndereco();
    // When the station does not address, the weighing's address.
    void enderecoDaPesagem(const QVariant& enderecoA, const QVariant& enderecoB);
    // Before the record is written (the field shown), as the counts read now.
    GravacaoClassificacao::Recusa validaCapacidadeCamara();
    // After post: the chamber destination check (it asks nothing inside the transaction).
    void validaDestinoCamara();
    // After the rollback: the check's question and the reasons dialog; true when answered.
    bool perguntaAposTransacao();
    // The records of the halves the chosen reasons go to.
    QList<int> registrosATravar() const;
    void atualizaEnderecoAposAplicar();
    // Right before the commit (the field shown): Enderecamento::reservar.
    GravacaoClassificacao::Recusa reservaCamara();
    // The chamber panel of the list's current row (after a failure, after a commit).
    void atualizaPainelCamara();
    // The address list reopened for the day, back on the address it was on; its panel follows
    // when the address field has text, or always (an empty list empties it).
    void reabreListaNoEndereco(const QVariant& idEndereco, bool painelSempre = false);

private:
    int banda() const;
    // The chamber destination check is on and may put a question to the operator inside the
    // transaction, before the reservation.
    bool perguntaDestinoPossivel() const;
    static bool mesmoContexto(const ContextoMotivos& a, const ContextoMotivos& b);
    // Shows an address refusal in its own way (a full chamber also moves the list back).
    GravacaoClassificacao::Recusa mostrar(const std::optional<Enderecamento::Recusa>& recusa);

    EstacaoClassificacao& e;
    GravacaoClassificacao& m_gravacao;
    Enderecamento& m_end;
    TelaEnderecamento& m_tela;
    // This save's address whose position the reading checks found free: the record validation
    // does not read it again (the reservation does, under the chamber lock).
    QVariant m_posicaoConferida;
    // The address whose panel the reservation read under the chamber lock, this save's row
    // included: the refresh after the commit has nothing newer to show for it.
    QVariant m_painelReservado;
    // The destination check's question met inside the transaction, to be asked after it.
    struct Pendente {
        QString pergunta;
        ContextoMotivos contexto;
    };
    std::optional<Pendente> m_pendente;
    // The reasons chosen for the question m_respondida, recorded by the next attempt.
    std::unique_ptr<MotivosDesclassificacao> m_motivos;
    QString m_respondida;
    bool m_enderecoMudou = false;      // the halves changed under the answer: said before asking again
    bool m_naoLiberadaAvisada = false; // the released-chamber notice, once per save
};
