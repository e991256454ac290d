#pragma once

#include <QString>
#include <QVariant>

class Connection;
class Query;

// Ties the record being classified to a weighing of its lot, copies the classification into the
// weighing with its weight class, and finds the slaughter nomenclature. Runs inside the save's
// transaction; refusals come back as a result for the save to show and cancel.
class VinculoPesagem {
public:
    enum class Resultado { Vinculado, SemPesagem, RecusaDIF, RecusaSegundaBanda, RecusaSemPesagem };

    struct Entrada {
        int idLoteAbate = 0;
        QString banda; // "A", "B" or "AB"
        int codigoEmpresa = 0;
        QString estacao; // this workstation's name
        int utilizaDesclassificacaoBanda = 0;
        int modoClassificacaoFinal = 0;
        int idCarcacaPesagemRegistro = 0; // the weighing the record holds (read under its lock), 0 when none
    };

    struct Vinculo {
        Resultado resultado = Resultado::SemPesagem;
        QString mensagem;               // the notice of a refusal
        QVariant idCarcacaPesagem;      // set when linked
        int idClassificacaoPesagem = 0; // the weighing's class, 0 when none
        QVariant idEnderecoAlmoxarifado;
        QVariant idEnderecoAlmoxarifadoB;

        bool recusado() const
        {
            return resultado == Resultado::RecusaDIF || resultado == Resultado::RecusaSegundaBanda ||
                   resultado == Resultado::RecusaSemPesagem;
        }
    };

    // The record's values copied into the weighing; nulls where the record has none.
    struct Classificacao {
        QString banda;
        QVariant idCarcacaPesagem;
        QVariant idEspecie;
        QVariant idTipificacao; // half A / whole carcass destination
        QVariant idTipificacaoB;
        QVariant idTipificacaoCarcaca;
        QVariant idQualidade;
        QVariant idQualidadeB;
        QVariant idEnderecoAlmoxarifado;
        QVariant idEnderecoAlmoxarifadoB;
        QVariant idIdade;
        int codigoAlmoxarifado = 0; // storage code of the chosen address, 0 when none
    };

    static Vinculo VinculaPesagem(Connection& connection, const Entrada& entrada);
    // Weight class of the weighing's total for the species (0 when none), then the weighing update.
    // Returns the weight class found (0 when none).
    static int AtualizaPesagem(Connection& connection, const Classificacao& dados, int codigoEmpresa);
    // The nomenclature for the company, species, age band, half-A quality and weighing class; null when none.
    static QVariant BuscaNomenclatura(Connection& connection, int codigoEmpresa, const QVariant& idEspecie,
                                      const QVariant& idIdade, const QVariant& idQualidade,
                                      int idClassificacaoPesagem);

private:
    // The DIF and weight checks on the weighing row the query stands on.
    static Vinculo avaliar(Query& query, const Entrada& entrada);

public:
    static QString mensagemDIF()
    {
        return QStringLiteral("Atenção! A Classificação deve ser feita pelo DIF ! ");
    }
    static QString mensagemSegundaBanda()
    {
        return QStringLiteral("Atenção! Aguarde a pesagem da segunda banda ! ");
    }
    static QString mensagemSemPesagem() { return QStringLiteral("Atenção! Aguarde a pesagem da carcaça ! "); }
};
