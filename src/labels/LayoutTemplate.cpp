#include "labels/LayoutTemplate.h"

#include "data/Rotinas7.h"

#include <QDate>
#include <QDateTime>

QString LayoutTemplate::sqlResolucao()
{
    return QStringLiteral(" select B.RESOLUCAO_IMPRESSORA_ZEBRA\n"
                          "   from kolma_pcp.parametro_balanca b\n"
                          "  where b.codigo_empresa = KOLMA.PKG_KOLMA_GET_EMPRESA()\n"
                          "    and b.estacao = :estacao");
}

QString LayoutTemplate::sqlLayout()
{
    return QStringLiteral(
        "SELECT L.SQL, L.LAYOUT_ETIQUETA, L.LAYOUT_ETIQUETA_300dpi, L.LAYOUT_ETIQUETA_600dpi\n"
        "  FROM KOLMA_VEN.LAYOUT_EXP L\n"
        " WHERE L.ID_LAYOUT_EXP = :ID_LAYOUT_EXP\n"
        "   AND L.NOVO_LAYOUT = 1");
}

QString LayoutTemplate::textoValor(const QVariant& valor)
{
    if (valor.isNull() || !valor.isValid())
        return {};
    switch (valor.metaType().id()) {
    case QMetaType::QDate:
        return valor.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime d = valor.toDateTime();
        if (d.time() == QTime(0, 0))
            return d.toString(QStringLiteral("dd/MM/yyyy"));
        return d.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(valor.toDouble(), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','));
    default:
        return valor.toString();
    }
}

QString LayoutTemplate::textoEtiqueta(const QString& modelo, const QList<FieldInfo>& colunas,
                                      const QVariantList& valores)
{
    QString texto = modelo;
    for (int i = 0; i < colunas.size() && i < valores.size(); ++i) {
        const QString& nome = colunas.at(i).name;
        const QString simples = QStringLiteral("<<") + nome + QStringLiteral(">>");
        if (texto.contains(simples, Qt::CaseSensitive))
            texto.replace(simples, textoValor(valores.at(i)), Qt::CaseInsensitive);
        const QString unicode = QStringLiteral("<<UNICODE ") + nome + QStringLiteral(">>");
        if (texto.contains(unicode, Qt::CaseSensitive)) {
            const QVariant& v = valores.at(i);
            const QString decodificado = v.isNull() ? QString() : HexParaTexto(v.toString().toLatin1());
            texto.replace(unicode, decodificado, Qt::CaseInsensitive);
        }
    }
    return texto;
}
