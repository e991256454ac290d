#pragma once

#include "station/lookups/ListaDados.h"

#include <QObject>
#include <QVariant>

class Connection;

// The reference lists the operator chooses the classification values from. Each keeps its
// current row from one carcass to the next; only the species and age lists are reopened per
// record. The age list follows the species list: whenever the current species changes (also
// when the list is reopened or searched), the age list is reopened for it.
class ListasReferencia : public QObject {
    Q_OBJECT
public:
    explicit ListasReferencia(Connection& connection, QObject* parent = nullptr);

    static QString sqlEspecie();
    static QString sqlTipificacao();
    static QString sqlQualidade();
    static QString sqlTipificacaoCarcaca();
    static QString sqlIdade();
    static QString sqlOcorrencia();

    ListaDados Q_Especie;           // ID_ESPECIE_GADO / DESCRICAO
    ListaDados Q_Tipificacao;       // ID_TIPIFICACAO_GADO / DESCRICAO ("Destino")
    ListaDados Q_TipiicacaoCarcaca; // ID_TIPIFICACAO_CARCACA / DESCRICAO
    ListaDados Q_Qualidade;         // ID_QUALIDADE_CARCACA / DESCRICAO
    ListaDados Q_Idade;             // ID_IDADE / DESCRICAO
    ListaDados Q_Ocorrencia;        // ID_OCORRENCIA_QUALIDADE / CODIGO

    // Reopens the species list. When especieDoRegistro is not null (a record is open and the
    // gender is confirmed here) the list moves to it before the age list follows.
    void abrirEspecies(const QVariant& idLoteAbate, int confirmarGeneroClasFinal, const QString& sexo,
                       const QVariant& especieDoRegistro = {});
    void abrirIdade(const QVariant& idEspecie);
    void abrirTipificacao();
    void abrirQualidade();
    void abrirTipificacaoCarcaca();
    void abrirOcorrencia();

    // The species the age list was last opened for.
    const QVariant& idadeCarregadaPara() const { return m_idadeCarregadaPara; }

private:
    void especieMudou();

    Connection& m_connection;
    bool m_idadeSuspensa = false;
    QVariant m_idadeCarregadaPara;
};
