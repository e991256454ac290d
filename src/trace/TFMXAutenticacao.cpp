#include "trace/TFMXAutenticacao.h"

#include "data/AppError.h"
#include "data/Query.h"

TFMXAutenticacao::TFMXAutenticacao(Connection& ASQLConnection, int ACodigoEmpresa, const QString& ANomeAPI,
                                   int AIDAPI)
    : FSQLConnection(&ASQLConnection)
{
    {
        Query q(ASQLConnection,
                QStringLiteral("SELECT CGC FROM KOLMA_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA"));
        q.bind(QStringLiteral("CODIGO_EMPRESA"), ACodigoEmpresa);
        q.exec();
        FCNPJ = limparCnpj(q.next() ? q.value(0).toString() : QString());
    }
    Query q(ASQLConnection, QStringLiteral("SELECT USUARIO, SENHA, URL FROM KOLMA_MAT.INTEGRACAO_API "
                                           "WHERE Upper(NOME) = :NOME AND :ID_INTEGRACAO_API = 0 "
                                           "UNION ALL "
                                           "SELECT USUARIO, SENHA, URL FROM KOLMA_MAT.INTEGRACAO_API "
                                           "WHERE ID_INTEGRACAO_API = :ID_INTEGRACAO_API"));
    q.bind(QStringLiteral("NOME"), ANomeAPI);
    q.bind(QStringLiteral("ID_INTEGRACAO_API"), AIDAPI);
    q.exec();
    if (q.next()) {
        FEMAIL = q.value(0).toString();
        FSENHA = q.value(1).toString();
        FBASEURL = q.value(2).toString();
    }
    if (temUsuarioNaUrl(FBASEURL)) {
        // Whatever the URL carries would reach messages and logs: refused, never repeated.
        FSENHA.clear();
        throw AppError(mensagemUsuarioNaUrl(AIDAPI == 0 ? ANomeAPI : QString::number(AIDAPI)));
    }
    separarUrl(FBASEURL, FHOST, FPORTA);
}

bool TFMXAutenticacao::temUsuarioNaUrl(const QString& url)
{
    const qsizetype inicio = url.indexOf(QLatin1String("//"));
    if (inicio < 0)
        return false;
    QString autoridade = url.mid(inicio + 2);
    for (const QChar fim : {QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#')}) {
        const qsizetype i = autoridade.indexOf(fim);
        if (i >= 0)
            autoridade.truncate(i);
    }
    return autoridade.contains(QLatin1Char('@'));
}

QString TFMXAutenticacao::mensagemUsuarioNaUrl(const QString& integracao)
{
    return QStringLiteral("A URL da integração %1 traz usuário e senha (usuario:senha@): cadastre o login "
                          "nos campos de usuário e senha da integração e deixe a URL sem eles.")
        .arg(integracao);
}

QString TFMXAutenticacao::limparCnpj(QString cgc)
{
    cgc.remove(QLatin1Char('/'));
    cgc.remove(QLatin1Char('-'));
    cgc.remove(QLatin1Char('.'));
    return cgc;
}

void TFMXAutenticacao::separarUrl(const QString& url, QString& host, QString& porta)
{
    host.clear();
    porta.clear();
    if (url.trimmed().isEmpty())
        return;
    // Without "//" the rest starts at the URL's second character.
    const qsizetype barras = url.indexOf(QLatin1String("//"));
    const QString resto = url.mid(barras + 2);
    const qsizetype doisPontos = resto.indexOf(QLatin1Char(':'));
    if (doisPontos < 0) {
        host = resto;
        return;
    }
    host = resto.left(doisPontos);
    porta = resto.mid(doisPontos + 1, 10);
}
