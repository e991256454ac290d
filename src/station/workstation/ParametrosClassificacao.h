#pragma once

#include <QString>
#include <QVariant>
#include <QVariantMap>

class Connection;

// The company's classification parameters (Q_Parametros): read once at start-up and kept. A
// company without a label layout has no row, and then every parameter reads as null (0 in
// numeric tests).
class ParametrosClassificacao {
public:
    static QString sql();

    // Reads the company's row; throws DbError.
    void abrir(Connection& connection, int codigoEmpresa);
    bool ativo() const { return m_ativo; }
    bool temLinha() const { return !m_valores.isEmpty(); }

    // A column of the row; null without a row.
    QVariant valor(const QString& coluna) const;
    // The column as a number, 0 for null.
    int inteiro(const QString& coluna) const;
    QString texto(const QString& coluna) const;

    // Switches read by the station, each with its null rule.
    int SOLICITA_SENHA_CLASS_FINAL() const; // null counts as 1
    bool manterFoco() const;                // null or 1
    bool informarIdade() const { return inteiro(QStringLiteral("INFORMAR_IDADE_CLASSIF_FINAL")) == 1; }
    bool utilizaEnderecoClassFinal() const { return inteiro(QStringLiteral("UTILIZA_END_CLASS_FINAL")) == 1; }
    int modoClassificacaoFinal() const { return inteiro(QStringLiteral("MODO_CLASSIFICACAO_FINAL")); }
    bool utilizaApontamentoOcorrencia() const
    {
        return inteiro(QStringLiteral("UTILIZA_APONTAMENTO_OCORRENCIA")) == 1;
    }
    int utilizaClassAutoCarcaca() const { return inteiro(QStringLiteral("UTILIZA_CLASS_AUTO_CARCACA")); }
    int informaGeneroPrimeiroPonto() const
    {
        return inteiro(QStringLiteral("INFORMA_GENERO_PRIMEIRO_PONTO"));
    }
    int confirmarGeneroClasFinal() const { return inteiro(QStringLiteral("CONFIRMAR_GENERO_CLAS_FINAL")); }
    bool utilizaDesclassificacaoBanda() const
    {
        return inteiro(QStringLiteral("UTILIZA_DESCLASSIFICACAO_BANDA")) == 1;
    }
    QString metodoIdentificaAnimalAbate() const
    {
        return texto(QStringLiteral("METODO_IDENTIFICA_ANIMAL_ABATE"));
    }

    // For tests and steps that set a value without a database row.
    void definir(const QString& coluna, const QVariant& valor);

private:
    QVariantMap m_valores; // upper-case column names
    bool m_ativo = false;
};
