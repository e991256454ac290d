#pragma once

#include "addressing/TelaEnderecamento.h"

#include <QList>
#include <QString>
#include <QStringList>

class Connection;

// The disqualification reasons of the chamber destination check, without widgets: the reasons
// offered for a priority, the operator's choice checked without writing (no lock is held while
// the dialog is open), and then, inside the save's transaction, their anomalies recorded on every
// half stored at the address (and on the half being saved).
class MotivosDesclassificacao {
public:
    struct Motivo {
        QString sigla;
        QString descricao; // first 20 characters
    };
    struct Metade {
        int idRegistroAbate = 0;
        QString banda;
        bool operator==(const Metade& o) const
        {
            return idRegistroAbate == o.idRegistroAbate && banda == o.banda;
        }
    };
    enum class Resultado {
        NenhumMarcado,  // nothing checked: the dialog stays open
        Registrado,     // at least one anomaly recorded
        NadaRegistrado, // checked, but nothing new disqualifies
        EnderecoMudou,  // the halves at the address are no longer those the dialog opened with
    };

    MotivosDesclassificacao(Connection& connection, ContextoMotivos contexto);

    static QString sqlMotivo();
    static QString sqlRegistrosCamara();
    static QString sqlMotivoDesclassifica();
    static QString sqlInsereAnomalia();
    static QString mensagemNenhumMotivo();
    static QString mensagemEnderecoMudou();
    QString perguntaNadaRegistrado() const;

    const ContextoMotivos& contexto() const { return m_contexto; }
    // Reads the reasons offered and the halves the anomalies will go to.
    void abrir();
    const QList<Motivo>& motivos() const { return m_motivos; }
    const QList<Metade>& metades() const { return m_metades; }

    // The dialog's OK: what the checked reasons would record, read only; Registrado when at
    // least one anomaly would be written. The choice is kept for gravar().
    Resultado escolher(const QStringList& siglasMarcadas);
    const QStringList& siglasEscolhidas() const { return m_siglas; }
    // Inside the save's transaction, the halves' records locked: every chosen reason on every
    // half, in order, skipping an anomaly a half already has. EnderecoMudou (nothing written)
    // when the halves at the address are no longer those the operator answered for.
    Resultado gravar();

private:
    QList<Metade> lerMetades();
    // Whether the reason disqualifies the half from the destination and the half lacks it.
    bool desclassifica(const Metade& metade, const QString& sigla);

    Connection& m_connection;
    ContextoMotivos m_contexto;
    QList<Motivo> m_motivos;
    QList<Metade> m_metades;
    QStringList m_siglas;
};
