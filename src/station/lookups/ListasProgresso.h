#pragma once

#include "station/lookups/ListaDados.h"

#include <QDate>
#include <QObject>
#include <QTimer>
#include <functional>

class Connection;

// The day's progress on the screen: "Carcaças Classificadas" (halves classified here and not
// yet weighed, newest first), the last classified sequence, and for country 5860 the per-lot
// "Classificado" and "A Classificar" counts. TimerClassificados refreshes the first list every
// 5000 ms keeping the operator's row.
class ListasProgresso : public QObject {
    Q_OBJECT
public:
    // What the lists are filtered by, read when they open (the slaughter date can change).
    struct Filtro {
        int codigoEmpresa = 0;
        QDate dataAbate;
        int classificadoDif = 0; // 1 on a DIF station
    };

    explicit ListasProgresso(Connection& connection, QObject* parent = nullptr);

    static QString sqlCarcacasClassificadas();
    static QString sqlUltimaClassificacao();
    static QString sqlClassificados();
    static QString sqlAClassificar();
    static constexpr int kCodigoPaisListas = 5860;
    static constexpr int kIntervaloAtualizacao = 5000;
    // After a save the lists refresh once the line pauses this long, not between two halves read
    // back to back: at the end of a day they take longer than the save itself.
    static constexpr int kPausaLinha = 250;

    void setFiltro(std::function<Filtro()> filtro) { m_filtro = std::move(filtro); }

    ListaDados Q_CarcacasClassificadas; // SEQUENCIA_ABATE, ID_REGISTRO_ABATE, HORA_CLASSIFICACAO, BANDA,
                                        // DATA_CLASSIFICACAO, SIGLA
    ListaDados Q_UltimaClassificacao;   // SEQUENCIA_ABATE
    ListaDados Q_Classificados;         // LOTE, GENERO, QTDE
    ListaDados Q_AClassificar;          // LOTE, GENERO, QTDE
    QTimer TimerClassificados;
    QTimer TimerListasGravacao; // single shot, kPausaLinha: the refresh after the saves

    // Reopens the lists; the per-lot lists only when codigo_pais_empresa is "5860" (otherwise
    // closed). Returns whether the per-lot panel is shown.
    bool AtualizaListasClassificacao();
    // The timer's refresh of "Carcaças Classificadas": the operator's row survives new rows on top.
    void atualizarCarcacasClassificadas();
    void reabrirCarcacasClassificadas();
    // A save committed: every list refreshes once no save has come for kPausaLinha ms.
    void atualizarAposGravacao();
    // A save begins: a refresh still due waits for the next pause.
    void adiarAtualizacao();
    // The first row's sequence of "Última Sequência Classificada"; null when none.
    QVariant ultimaSequenciaClassificada() const;

    // True while the refresh replaces the rows (views should not take it as the operator's move).
    bool vAtualizarScroll = false;

private:
    QVariantMap parametrosCarcacas() const;
    void atualizarEmSegundoPlano(const std::function<void()>& atualizar);

    Connection& m_connection;
    bool m_refreshFailing = false; // the timer's last refresh failed
    std::function<Filtro()> m_filtro;
};
