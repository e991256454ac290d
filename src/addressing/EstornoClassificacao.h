#pragma once

#include <QString>
#include <QVariant>
#include <functional>

class EstacaoClassificacao;
class TelaEnderecamento;

// "Estornar": undoes the newest classification of "Carcaças Classificadas" (this kind of
// station, not yet weighed) once the operator confirms, and only the one the operator saw there.
class EstornoClassificacao {
public:
    EstornoClassificacao(EstacaoClassificacao& estacao, TelaEnderecamento& tela);

    static QString sqlEstorno();
    static QString mensagemNadaEstornar();
    static QString perguntaEstorno();
    static QString mensagemListaMudou();

    // The address list and chamber panel after the reversal (the addressing refreshes them).
    std::function<void()> atualizarEnderecos;

    void bEstornoClick();

private:
    struct Linha {
        QVariant idRegistroAbate;
        QString banda;
        bool operator==(const Linha& o) const
        {
            return idRegistroAbate.toString() == o.idRegistroAbate.toString() && banda == o.banda;
        }
    };
    Linha primeiraLinha() const;
    void estornar(const Linha& linha);
    void atualizar();

    EstacaoClassificacao& e;
    TelaEnderecamento& m_tela;
};
