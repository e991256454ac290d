#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

class Connection;

// The chamber destination check after the half is posted: compares the half's eligibility with
// the eligibilities already stored at the address on the slaughter day and says whether the
// operator must be asked, with what, and which reasons the reasons dialog then offers.
class DestinoCamara {
public:
    struct Entrada {
        QDate dataAbate;
        QVariant idEndereco;
        QVariant idRegistroAbate;
        QString banda;
    };
    // One destination as the statements return it; prioridade 0 = no row.
    struct Destino {
        int prioridade = 0;
        QString sigla;
        QString descricao;
    };
    struct Prioridades {
        Destino camara; // the address's most demanding destination (other records)
        double qtdeRegistroCamara = 0;
        Destino rebaixado; // the chamber's downgraded destination
        Destino proprio;   // the half's own destination
    };
    struct Resultado {
        bool camaraNaoLiberada = false;
        QString pergunta;             // empty: nothing to ask
        int prioridadeMotivos = 0;    // reference priority - 1
        QString siglaDestino;         // code the reasons are checked against
        QString siglaMenorPrioridade; // the address's SIGLA (the reasons dialog names it)
    };

    static QString sqlCamaraLiberada();
    static QString sqlBuscaMenorPrioridadeCamara();
    static QString sqlProcedenciaRebaixada();
    static QString sqlDestinoOrigem();
    static QString sqlProcedenciaRegistro();
    static QString mensagemCamaraNaoLiberada();

    // The decision on the priorities alone.
    static Resultado decidir(const Prioridades& p);
    // Reads the day's destinations (inside the save's transaction, after the half was written).
    static Resultado avaliar(Connection& connection, const Entrada& entrada);
};
