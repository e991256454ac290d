/*
 * Checks a typed label code before a second copy is printed. The code is read by position: 4
 * characters of cracha, day, month, 4-digit year and one of banda, so 123405032024A means 1234,
 * 05/03/2024 and A. The checks run in that order and the first failure sets the result and
 * message.
 */
#include "labels/SegundaViaEtiqueta.h"

#include "data/Query.h"
#include "data/Rotinas7.h"

QString SegundaViaEtiqueta::filtrar(const QString& texto)
{
    QString filtrado;
    for (const QChar c : texto.toUpper()) {
        // Only ASCII digits and the letters A and B stay, after upper-casing: "12a-3x" becomes
        // 12A3.
        if ((c.isDigit() && c.unicode() < 128) || c == QLatin1Char('A') || c == QLatin1Char('B'))
            filtrado += c;
    }
    return filtrado;
}

QString SegundaViaEtiqueta::sqlCracha()
{
    return QStringLiteral("SELECT r.cracha\n"
                          "  FROM kolma_pec.registro_abate r\n"
                          " WHERE r.classificado = 1\n"
                          "   AND r.data_classificacao IS NOT NULL\n"
                          "   AND r.data_abate = :data_abate\n"
                          "   AND r.codigo_empresa = :codigo_empresa\n"
                          "   AND substr(r.cracha, 1, length(:cracha)) = :cracha");
}

SegundaViaEtiqueta::Verificacao SegundaViaEtiqueta::verificar(Connection& conexao, const QString& codigo,
                                                              const QDate& dataAbate)
{
    Verificacao v;
    const QString texto = codigo.trimmed();
    // Blank input returns the default Verificacao without a query.
    if (texto.isEmpty())
        return v;
    {
        Query q(conexao, sqlCracha());
        q.bind(QStringLiteral("cracha"), texto.left(4));
        q.bind(QStringLiteral("data_abate"), dataAbate);
        q.bind(QStringLiteral("codigo_empresa"), EmpresaAtual(conexao));
        q.exec();
        if (!q.next()) {
            v.resultado = Resultado::NaoEncontrado;
            v.mensagem = QStringLiteral("Cracha não encontrado!");
            return v;
        }
        // The cracha comes from the row found and stays filled even when a date check below fails.
        v.cracha = q.value(0).toString();
    }
    bool okDia = false, okMes = false, okAno = false;
    const int dia = texto.mid(4, 2).toInt(&okDia);
    const int mes = texto.mid(6, 2).toInt(&okMes);
    const int ano = texto.mid(8, 4).toInt(&okAno);
    const QDate data(ano, mes, dia);
    // The length test is needed because a cut year such as 202 still converts and makes a valid
    // date.
    if (!okDia || !okMes || !okAno || texto.mid(8, 4).size() != 4 || !data.isValid()) {
        v.resultado = Resultado::DataInvalida;
        v.mensagem = QStringLiteral("Data inválida");
        return v;
    }
    if (data != dataAbate) {
        v.resultado = Resultado::DataDiferente;
        v.mensagem = QStringLiteral("Data Etiqueta Inválida :") + data.toString(QStringLiteral("dd/MM/yyyy"));
        return v;
    }
    v.resultado = Resultado::Imprimir;
    // A code of just 12 characters passes too and leaves banda empty.
    v.banda = texto.mid(12, 1);
    return v;
}
