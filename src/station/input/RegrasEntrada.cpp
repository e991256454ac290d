#include "station/input/RegrasEntrada.h"

#include "data/Query.h"
#include "data/Rotinas7.h"
#include "station/lookups/ListaDados.h"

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
    return query.next() && query.value(0).toInt() == 1;
}

int primeiraLinhaComPrefixo(const ListaDados& lista, const QString& campoChave, const QString& prefixo)
{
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

DataDigitada lerDataDigitada(const QString& texto)
{
    const QString limpo = texto.trimmed();
    if (limpo.isEmpty())
        return {};
    const QDate data = QDate::fromString(limpo, QStringLiteral("dd/MM/yyyy"));
    if (data.isValid())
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
        return {QStringLiteral("KOLMA_PEC.TIPIFICACAO_GADO"), descricao, QStringLiteral("ID_TIPIFICACAO_GADO")};
    case ReaderPacket::QuickCode::QualidadeCarcaca:
        return {QStringLiteral("KOLMA_PEC.QUALIDADE_CARCACA"), descricao, QStringLiteral("ID_QUALIDADE_CARCACA")};
    case ReaderPacket::QuickCode::TipificacaoCarcaca:
        return {QStringLiteral("KOLMA_PEC.TIPIFICACAO_CARCACA"), descricao,
                QStringLiteral("ID_TIPIFICACAO_CARCACA")};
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
    if (item.tabela.isEmpty() || !numero)
        return {};
    const QVariant descricao = ConsultaValor(connection, item.tabela, item.coluna, item.chave, valor);
    return descricao.isNull() ? QString() : descricao.toString();
}

} // namespace RegrasEntrada
