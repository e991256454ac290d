/*
 * Answers the input questions that need only data: two rules query the database, one scans a
 * loaded list and the others work on their arguments alone. Nothing is remembered between calls
 * except the compiled date pattern. Input that cannot be used comes back as an ordinary result
 * (false, -1, Invalida or an empty text), while database errors are not caught here.
 */
#include "station/input/RegrasEntrada.h"

#include "data/Query.h"
#include "data/Rotinas7.h"
#include "station/lookups/ListaDados.h"

#include <QRegularExpression>

namespace RegrasEntrada {

QString sqlPermiteDigitarCracha()
{
    return QStringLiteral("SELECT /*PRG #7415*/ PERMITE_DIGIT_MANUAL_CRACHA\n"
                          "  FROM KOLMA_RH.FUNCIONARIO\n"
                          " WHERE USERNAME = :USUARIO");
}

bool PermiteDigitarCracha(Connection& connection, const QString& usuario)
{
    Query query(connection, sqlPermiteDigitarCracha());
    query.bind(QStringLiteral("USUARIO"), usuario.trimmed());
    query.exec();
    // No row, a NULL or a number other than 1 all deny the permission; only the first row is
    // looked at.
    return query.next() && query.value(0).toInt() == 1;
}

int primeiraLinhaComPrefixo(const ListaDados& lista, const QString& campoChave, const QString& prefixo)
{
    // Every text starts with the empty prefix, so without this test the first row with a key would
    // be selected.
    if (prefixo.isEmpty())
        return -1;
    const int indice = lista.indiceCampo(campoChave);
    if (indice < 0)
        return -1;
    for (int linha = 0; linha < lista.linhas(); ++linha) {
        const QVariant chave = lista.valor(linha, indice);
        if (!chave.isNull() && chave.toString().startsWith(prefixo, Qt::CaseInsensitive))
            return linha;
    }
    return -1;
}

DataDigitada lerDataDigitada(const QString& texto, const QDate& hoje)
{
    const QString limpo = texto.trimmed();
    if (limpo.isEmpty())
        return {};
    // The year group takes one, two or four digits, so "5/3" and "5/3/24" match while "5/3/024"
    // does not.
    static const QRegularExpression formato(
        QStringLiteral("^([0-9]{1,2}) */ *([0-9]{1,2})(?: */ *([0-9]{1,2}|[0-9]{4}))?$"));
    const QRegularExpressionMatch partes = formato.match(limpo);
    if (!partes.hasMatch())
        return {DataDigitada::Tipo::Invalida, {}};
    const int dia = partes.captured(1).toInt();
    const int mes = partes.captured(2).toInt();
    const QString textoAno = partes.captured(3);
    int ano = textoAno.isEmpty() ? hoje.year() : textoAno.toInt();
    if (!textoAno.isEmpty() && textoAno.size() <= 2) {
        // The century window of two-digit years: from 50 years back.
        const int inicio = hoje.year() - 50;
        // With hoje in 2024 the window starts at 1974: 74 gives 1974, while 73 gives 1973, lies
        // before the start and becomes 2073. A four-digit year skips this, so "0024" stays year
        // 24.
        ano += inicio / 100 * 100;
        if (ano < inicio)
            ano += 100;
    }
    // The pattern checks only digit counts; QDate rejects days that do not exist, such as 31/02.
    const QDate data(ano, mes, dia);
    if (data.isValid() && ano > 0)
        return {DataDigitada::Tipo::Valida, data};
    return {DataDigitada::Tipo::Invalida, {}};
}

ItemCodigoRapido itemCodigoRapido(ReaderPacket::QuickCode codigo)
{
    const QString descricao = QStringLiteral("DESCRICAO");
    switch (codigo) {
    case ReaderPacket::QuickCode::Especie:
        return {QStringLiteral("KOLMA_PEC.ESPECIE_GADO"), descricao, QStringLiteral("ID_ESPECIE_GADO")};
    case ReaderPacket::QuickCode::TipificacaoGado:
        return {QStringLiteral("KOLMA_PEC.TIPIFICACAO_GADO"), descricao,
                QStringLiteral("ID_TIPIFICACAO_GADO")};
    case ReaderPacket::QuickCode::QualidadeCarcaca:
        return {QStringLiteral("KOLMA_PEC.QUALIDADE_CARCACA"), descricao,
                QStringLiteral("ID_QUALIDADE_CARCACA")};
    case ReaderPacket::QuickCode::TipificacaoCarcaca:
        return {QStringLiteral("KOLMA_PEC.TIPIFICACAO_CARCACA"), descricao,
                QStringLiteral("ID_TIPIFICACAO_CARCACA")};
    // Listed by name instead of a default, so a compiler can point out a new quick code that has
    // no case here.
    case ReaderPacket::QuickCode::None:
    case ReaderPacket::QuickCode::Gravar:
        break;
    }
    return {};
}

QString descricaoCodigoRapido(Connection& connection, ReaderPacket::QuickCode codigo, const QString& id)
{
    const ItemCodigoRapido item = itemCodigoRapido(codigo);
    bool numero = false;
    const int valor = id.toInt(&numero);
    // Both tests come before the query: "0012" looks up 12, while "00A1" or a code without an item
    // returns an empty text without touching the database.
    if (item.tabela.isEmpty() || !numero)
        return {};
    const QVariant descricao = ConsultaValor(connection, item.tabela, item.coluna, item.chave, valor);
    return descricao.isNull() ? QString() : descricao.toString();
}

} // namespace RegrasEntrada
