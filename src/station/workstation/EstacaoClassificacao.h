#pragma once

#include "station/lookups/ConsultasReferencia.h"
#include "station/lookups/ListasProgresso.h"
#include "station/lookups/ListasReferencia.h"
#include "station/workstation/ParametroBalancaEstacao.h"
#include "station/workstation/ParametrosClassificacao.h"
#include "station/workstation/RegistroAbate.h"
#include "station/workstation/TParametrizacaoPeriferico.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>

class Connection;
class StationUi;

// The final classification station without its widgets: the state the screen works on, the
// creation and start-up steps that read the plant, the slaughter record lookup and the lists.
// The screen runs the steps in order, places its controls from the results and lends the few
// questions and messages through StationUi.
class EstacaoClassificacao : public QObject {
    Q_OBJECT
public:
    EstacaoClassificacao(Connection& connection, StationUi& ui, QObject* parent = nullptr);

    Connection& conexao() { return m_connection; }

    // --- Creation -------------------------------------------------------------------------
    // Workstation name, company, peripheral parameters, DIF flag.
    void criar();
    // The cached workstation name; filled on first use.
    QString ObterEstacaoTrabalho();
    bool VerificaTerminalDIF();

    // --- Start-up (data steps, in the order the screen runs them) ----------------------------
    static QString mensagemTipoSequenciaAbate();
    static QString perguntaPortaImpressora();

    void prepararInicio();         // band AB, scroll flag, collected code, address
    void lerDataAbate();           // the server's date
    void abrirLinhaProducao();     // storage plan of the production line
    void lerTipoSequenciaAbate();  // throws AppError when the configuration lacks it
    void abrirParametros();        // Q_Parametros and the password rule
    bool usaEnderecamento() const; // addressing at this station
    bool paisComListas();          // codigo_pais_empresa = "5860"
    // The printer-port row: asks for port 1 when it is missing; a workstation without a row is
    // told and start-up goes on. Other failures come back as plain AppError.
    void configurarPortasImpressora();
    void lerUltimoCracha(); // vCracha
    // Opens the destination, carcass typification and quality lists; positions them, and opens
    // the species and age lists, on the last classified record of today, else yesterday. False
    // when there is none (the three lists then stand on their first rows).
    bool carregarPadroesUltimaClassificacao();
    // The last classification that defaults come from: its species, typifications, quality,
    // age band and lot (empty when none).
    QVariantMap ultimaClassificacao();

    static QString sqlUltimoCracha(bool porEmpresa);
    static QString sqlUltimaClassificacao(bool porEmpresa);

    // --- Slaughter record ------------------------------------------------------------------
    struct Localizacao {
        QString chave; // empty: nothing was looked up
        bool encontrado = false;
    };
    // Derives key and band from the badge field's text (which may gain a leading "0": the
    // caller writes it back), opens the record and puts it in editing, or writes the audit
    // entry and tells the operator. Throws AppError for a badge number that is not a number.
    Localizacao LocalizaRegistroAbate(QString& textoCracha);
    bool AbreRegistroAbate(const QString& chave, const QString& banda);
    // The badge text as an audit row keeps it: cut to what the row holds, NUL shown as U+FFFD.
    static QString textoAuditoria(const QString& textoCracha);
    // Whether the operator chooses the species/gender here; the label of the species field.
    bool InformaGenero() const;
    QString rotuloEspecie() const;
    void CarregaEspecies();
    bool RacaControlaClassificacao(int idRaca) { return consultas.RacaControlaClassificacao(idRaca); }

    // --- State (the station's fields) -----------------------------------------------------
    QString estacaoTrabalho;
    QVariant v_DEFAULT_COMPANY;
    TParametrizacaoPeriferico parametroPeriferico;
    bool FVerificaTerminalDIF = false;
    QVariant vTipoSequenciaAbate;
    int solicita_senha_class_final = 1;
    QString vCracha;
    QString vBanda = QStringLiteral("AB");
    QString vCodigoBarraUSB;
    QVariant vEndereco;
    QString banda = QStringLiteral("A");
    bool ModoExclusaoOcorrenciaAtivo = false;
    QString porta;
    double layout_impressao = 0;
    QString vSequencia;
    bool vErro = false;
    bool vConfirmaTransacao = false;
    double campo = 0;
    QString TempSQL;

    int empresa() const { return v_DEFAULT_COMPANY.toInt(); }
    int classificadoDif() const { return FVerificaTerminalDIF ? 1 : 0; }
    bool sequenciaPorEmpresa() const { return vTipoSequenciaAbate.toString() == QStringLiteral("E"); }
    const QDate& dataAbate() const { return m_dataAbate; }
    void setDataAbate(const QDate& data);
    const QDateTime& dataHoraInicio() const { return m_dataHoraInicio; }

    ParametrosClassificacao Q_Parametros;
    ParametroBalancaEstacao cdsParametroBalanca;
    RegistroAbate registro;
    ListasReferencia listas;
    ConsultasReferencia consultas;
    ListasProgresso progresso;

    // Steps other parts plug in; an empty one is skipped.
    std::function<void()> ClassificacaoAutomatica;    // after the record query (automatic quality)
    std::function<void()> LimparOcorrenciasPendentes; // a record was opened

Q_SIGNALS:
    void dataAbateMudou();

private:
    Connection& m_connection;
    StationUi& m_ui;
    bool m_estacaoLida = false;
    QDate m_dataAbate;
    QDateTime m_dataHoraInicio;
};
