#include "labels/LayoutTemplate.h"

#include "data/Rotinas7.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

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

namespace {
// Characters that may be a field's hexadecimal indicator, in order of choice.
const QString kIndicadores = QStringLiteral("_\\#|@`!$%&*+=?{}");

bool comando(const QString& texto, qsizetype i, const char* nome)
{
    return texto.mid(i, 3).compare(QLatin1String(nome), Qt::CaseInsensitive) == 0;
}

// Where a value goes: inside the data of a field (^FD/^FV) or among a command's parameters.
struct Contexto {
    qsizetype campo = -1; // position of the field's ^FD/^FV, -1 outside a field
    QChar indicador;      // the field's ^FH indicator; null when it has no ^FH
};

Contexto contextoEm(const QString& texto, qsizetype pos)
{
    Contexto c;
    // Values already placed hold no ^ or ~: the last one before pos begins the command pos is in.
    qsizetype i = pos - 1;
    while (i >= 0 && texto.at(i) != QLatin1Char('^') && texto.at(i) != QLatin1Char('~'))
        --i;
    if (i < 0 || !(comando(texto, i, "^FD") || comando(texto, i, "^FV")))
        return c;
    c.campo = i;
    // The field's commands before its data, back to the end of the previous field.
    for (qsizetype j = i - 1; j >= 0; --j) {
        if (texto.at(j) != QLatin1Char('^'))
            continue;
        if (comando(texto, j, "^FS") || comando(texto, j, "^XA"))
            break;
        if (comando(texto, j, "^FH")) {
            const QChar a = j + 3 < texto.size() ? texto.at(j + 3) : QChar();
            c.indicador = a.isNull() || a == QLatin1Char('^') || a == QLatin1Char('~') || a.isSpace()
                              ? QChar(QLatin1Char('_'))
                              : a;
            break;
        }
    }
    return c;
}

QString escapar(const QString& valor, QChar indicador)
{
    QString r;
    r.reserve(valor.size());
    for (const QChar ch : valor) {
        if (ch == QLatin1Char('^') || ch == QLatin1Char('~') || ch == indicador)
            r += indicador + QStringLiteral("%1").arg(ch.unicode(), 2, 16, QLatin1Char('0')).toUpper();
        else
            r += ch;
    }
    return r;
}

// Puts the value at pos in place of a placeholder of tamanho characters; returns where the text
// after it begins. A value never changes the label's commands: inside a field's data its "^" and
// "~" are written as hexadecimal escapes of the field (^FH, _5E and _7E), a ^FH being added before
// the field's ^FD when it has none (with an indicator its data does not hold), and the indicator
// itself is escaped too; among a command's parameters "^" and "~" are left out.
qsizetype colocar(QString& texto, qsizetype pos, qsizetype tamanho, const QString& valor)
{
    const bool comandos = valor.contains(QLatin1Char('^')) || valor.contains(QLatin1Char('~'));
    Contexto c = contextoEm(texto, pos);
    QString colocado = valor;
    if (c.campo < 0) {
        colocado.remove(QLatin1Char('^')).remove(QLatin1Char('~'));
    } else if (!c.indicador.isNull()) {
        colocado = escapar(valor, c.indicador);
    } else if (comandos) {
        qsizetype fim = c.campo + 3;
        while (fim < texto.size() && texto.at(fim) != QLatin1Char('^') && texto.at(fim) != QLatin1Char('~'))
            ++fim;
        const QString dados = texto.mid(c.campo + 3, fim - c.campo - 3);
        const auto livre = std::find_if(kIndicadores.cbegin(), kIndicadores.cend(),
                                        [&dados](QChar ch) { return !dados.contains(ch); });
        if (livre == kIndicadores.cend()) {
            colocado.remove(QLatin1Char('^')).remove(QLatin1Char('~'));
        } else {
            const QString fh = QStringLiteral("^FH") + *livre;
            texto.insert(c.campo, fh);
            pos += fh.size();
            colocado = escapar(valor, *livre);
        }
    }
    texto.replace(pos, tamanho, colocado);
    return pos + colocado.size();
}

void substituir(QString& texto, const QString& marcador, const QString& valor)
{
    qsizetype pos = 0;
    while ((pos = texto.indexOf(marcador, pos, Qt::CaseInsensitive)) >= 0)
        pos = colocar(texto, pos, marcador.size(), valor);
}
} // namespace

QString LayoutTemplate::textoEtiqueta(const QString& modelo, const QList<FieldInfo>& colunas,
                                      const QVariantList& valores)
{
    QString texto = modelo;
    for (int i = 0; i < colunas.size() && i < valores.size(); ++i) {
        const QString& nome = colunas.at(i).name;
        const QString simples = QStringLiteral("<<") + nome + QStringLiteral(">>");
        if (texto.contains(simples, Qt::CaseSensitive))
            substituir(texto, simples, textoValor(valores.at(i)));
        const QString unicode = QStringLiteral("<<UNICODE ") + nome + QStringLiteral(">>");
        if (texto.contains(unicode, Qt::CaseSensitive)) {
            const QVariant& v = valores.at(i);
            substituir(texto, unicode, v.isNull() ? QString() : HexParaTexto(v.toString().toLatin1()));
        }
    }
    return texto;
}
