#pragma once

#include "station/lookups/ListaDados.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QObject>

class Connection;

// The reference queries the validation and the save read, under the names the other steps use.
// Each open* call reopens its query; read the row through the ListaDados.
class ConsultasReferencia : public QObject {
    Q_OBJECT
public:
    explicit ConsultasReferencia(Connection& connection, QObject* parent = nullptr);

    static QString sqlValidaIdadeGenero();
    static QString sqlBuscaDIA();
    static QString sqlMotivoDesclassifica();
    static QString sqlHistoricoAnomalia();
    static QString sqlBuscaNomenclaturaAbate();
    static QString sqlUltimaCaracaPesada();
    static QString sqlLinhaProducao();
    static QString sqlRacaControlaClassificacao();

    ListaDados Q_ValidaIdadeGenero;      // ID_GENERO; no row: age band not allowed for the gender
    ListaDados Q_BuscaDIA;               // DIA.* + IDADE_MESES
    ListaDados Q_MotivoDesclassifica;    // DESCLASSIFICA, MOTIVO_DESCLASSIFICACAO, SIGLA
    ListaDados Q_HistoricoAnomalia;      // HISTORICO_ANOMALIA.* other than 'I#D.I.A.'
    ListaDados Q_BuscaNomenclaturaAbate; // ID_NOMENCLATURA_ABATE
    ListaDados Q_UltimaCaracaPesada;     // the latest classified half already weighed
    ListaDados Q_LinhaProducao;          // UTILIZA_PLANO_ARMAZENAGEM

    // 0 means "any" for either argument.
    void abrirValidaIdadeGenero(int idEspecieGado, int idIdade);
    void abrirBuscaDIA(int idDia);
    void abrirMotivoDesclassifica(const QString& motivoDesclassificacao, int idDestinoAbate);
    void abrirHistoricoAnomalia(int idRegistroAbate);
    void abrirBuscaNomenclaturaAbate(int codigoEmpresa, int idEspecieGado, int idIdade,
                                     int idQualidadeCarcaca, int idClassificacaoPesagem);
    void abrirUltimaCaracaPesada(const QDate& dataAbate, int codigoEmpresa, int classificadoDif);
    void abrirLinhaProducao(int codigoEmpresa, const QDateTime& dataAbate);
    // No row reads as 0.
    int utilizaPlanoArmazenagem() const;

    // True only when the breed exists and controls the classification. Read once per breed for
    // the station's session: a breed's set-up is reference data, like the parameters read at the
    // station's start.
    bool RacaControlaClassificacao(int idRaca);

private:
    Connection& m_connection;
    QHash<int, bool> m_racaControla;
};
