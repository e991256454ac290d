#include "trace/RespostaServico.h"

#include "data/AppError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <cmath>

namespace {
[[noreturn]] void semMembro(const QString& nome)
{
    throw AppError(QStringLiteral("Membro \"%1\" não encontrado na resposta.").arg(nome));
}

QString membroTexto(const QJsonObject& object, const QString& nome)
{
    const auto it = object.constFind(nome);
    if (it == object.constEnd())
        semMembro(nome);
    return RespostaServico::texto(it.value());
}
} // namespace

QString RespostaServico::texto(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
        const double d = value.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e18)
            return QString::number(qint64(d));
        return QLocale::c().toString(d, 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Undefined:
        break;
    }
    return {};
}

bool RespostaServico::lerObjeto(const QString& answer, QJsonObject& object)
{
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8(), &erro);
    if (erro.error != QJsonParseError::NoError || !doc.isObject())
        return false;
    object = doc.object();
    return true;
}

QJsonObject RespostaServico::objeto(const QString& answer)
{
    QJsonParseError erro{};
    const QJsonDocument doc = QJsonDocument::fromJson(answer.toUtf8(), &erro);
    if (erro.error != QJsonParseError::NoError)
        throw AppError(QStringLiteral("Resposta JSON inválida: %1 (posição %2).")
                           .arg(erro.errorString())
                           .arg(erro.offset));
    if (!doc.isObject())
        throw AppError(QStringLiteral("Resposta JSON inválida: não é um objeto."));
    return doc.object();
}

QString RespostaServico::textoJsonMinimo(const QString& texto)
{
    QString out;
    out.reserve(texto.size());
    for (const QChar c : texto) {
        switch (c.unicode()) {
        case u'"':
            out += QLatin1String("\\\"");
            break;
        case u'\\':
            out += QLatin1String("\\\\");
            break;
        case u'\n':
            out += QLatin1String("\\n");
            break;
        case u'\r':
            out += QLatin1String("\\r");
            break;
        case u'\t':
            out += QLatin1String("\\t");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(int(c.unicode()), 4, 16, QLatin1Char('0'));
            else
                out += c;
            break;
        }
    }
    return out;
}

QString RespostaServico::envelopeFalha(const QString& mensagem)
{
    return QStringLiteral("{\"msg\":\"") + textoJsonMinimo(mensagem) +
           QStringLiteral("\",\"success\":false}");
}

QString RespostaServico::token(const QString& answer)
{
    const QJsonObject object = objeto(answer);
    const auto it = object.constFind(QStringLiteral("token"));
    if (it == object.constEnd())
        semMembro(QStringLiteral("token"));
    if (!it.value().isString())
        throw AppError(QStringLiteral("Membro \"token\" da resposta não é um texto."));
    return it.value().toString();
}

QString RespostaServico::textoErroHttp(const QString& body)
{
    QJsonObject object;
    if (lerObjeto(body, object)) {
        for (const char* nome : {"error", "message", "code"}) {
            const QString chave = QString::fromLatin1(nome);
            if (object.contains(chave))
                return texto(object.value(chave));
        }
    }
    return body;
}

QString RespostaServico::textoErroAutenticacao(const QString& body)
{
    QJsonObject object;
    if (lerObjeto(body, object)) {
        for (const char* nome : {"error", "message"}) {
            const QString chave = QString::fromLatin1(nome);
            if (object.contains(chave))
                return texto(object.value(chave));
        }
    }
    return QStringLiteral("Autenticação falhou: ") + body;
}

QString RespostaServico::textoFalhaRest(const QString& servico, int status, const QString& body)
{
    const QString inicio = QStringLiteral("O Serviço (") + servico + QStringLiteral(") falhou. Código: ") +
                           QString::number(status);
    if (body.isEmpty())
        return inicio + QStringLiteral(" Mensagem: Erro desconhecido");
    return inicio + QStringLiteral(" Mensagem: ") + membroTexto(objeto(body), QStringLiteral("message"));
}

QString RespostaServico::textoFalhaAutenticacaoIA(int status, const QString& body)
{
    const QString inicio = QStringLiteral("Autenticação falhou. Código: ") + QString::number(status);
    if (body.isEmpty())
        return inicio + QStringLiteral(" Mensagem:  Erro desconhecido");
    return inicio + QStringLiteral(" Mensagem: ") + membroTexto(objeto(body), QStringLiteral("message"));
}

RespostaServico::LeituraLog RespostaServico::leituraLog(const QString& answer)
{
    LeituraLog leitura;
    QJsonObject object;
    if (!lerObjeto(answer, object)) {
        leitura.mensagem = answer;
        return leitura;
    }
    leitura.jsonRetorno = answer;
    leitura.mensagem =
        object.contains(QStringLiteral("msg")) ? texto(object.value(QStringLiteral("msg"))) : answer;
    // Without "success" the exchange counts as done; an empty "success" does not.
    if (!object.contains(QStringLiteral("success"))) {
        leitura.executada = true;
        return leitura;
    }
    QString sucesso = texto(object.value(QStringLiteral("success")));
    if (sucesso.isEmpty())
        sucesso = QStringLiteral("false");
    leitura.executada = sucesso != QLatin1String("false");
    return leitura;
}

RespostaServico::CodigoBarras RespostaServico::codigoBarras(const QString& answer)
{
    const QJsonObject resposta = objeto(answer);
    const QJsonObject msg = objeto(membroTexto(resposta, QStringLiteral("msg")));
    CodigoBarras c;
    c.codigoBarra = membroTexto(msg, QStringLiteral("cod_barra"));
    const QString dtAbate = membroTexto(msg, QStringLiteral("dt_abate"));
    const qsizetype t = dtAbate.indexOf(QLatin1Char('T'));
    if (t < 0)
        throw AppError(QStringLiteral("Data de abate sem hora na resposta: %1").arg(dtAbate));
    const QStringList partes =
        dtAbate.left(t).replace(QLatin1Char('-'), QLatin1Char('/')).split(QLatin1Char('/'));
    if (partes.size() != 3)
        throw AppError(QStringLiteral("Data de abate inválida na resposta: %1").arg(dtAbate));
    c.dataAbate = partes.at(2) + QLatin1Char('/') + partes.at(1) + QLatin1Char('/') + partes.at(0);
    c.sequencial = membroTexto(msg, QStringLiteral("nr_sequencial"));
    c.numeroLoteAbate = membroTexto(msg, QStringLiteral("nr_lote_abate"));
    c.tipoSelo = membroTexto(msg, QStringLiteral("tipo_selo"));
    c.pesoVivo = membroTexto(msg, QStringLiteral("pesoVivo"));
    c.pesoCarcaca = msg.contains(QStringLiteral("pesoCarcaca"))
                        ? texto(msg.value(QStringLiteral("pesoCarcaca")))
                        : QStringLiteral("0");
    c.pesoPagadoria = membroTexto(msg, QStringLiteral("pesoPagadoria"));
    c.numeroLado = membroTexto(msg, QStringLiteral("nr_lado"));
    return c;
}

RespostaServico::QualidadeIA RespostaServico::qualidadeIA(const QString& answer)
{
    const QJsonObject resposta = objeto(answer);
    QualidadeIA q;
    const QJsonValue code = resposta.value(QStringLiteral("code"));
    if (!code.isUndefined() && !code.isBool())
        throw AppError(QStringLiteral("Membro \"code\" da resposta não é booleano."));
    if (code.toBool()) {
        // A failure without its "message" is still the service's failure, told without a reason.
        q.falha = true;
        const QJsonValue mensagem = resposta.value(QStringLiteral("message"));
        q.mensagem = mensagem.isUndefined() ? QString() : texto(mensagem);
        return q;
    }
    if (!resposta.contains(QStringLiteral("data"))) {
        q.semData = true;
        return q;
    }
    const QJsonValue data = resposta.value(QStringLiteral("data"));
    if (!data.isObject())
        throw AppError(QStringLiteral("Membro \"data\" da resposta não é um objeto."));
    const QJsonObject dados = data.toObject();
    const QJsonValue id = dados.value(QStringLiteral("gradingId"));
    if (!id.isUndefined()) {
        const double d = id.toDouble(std::nan(""));
        if (!id.isDouble() || d != std::trunc(d) || std::fabs(d) > 2147483647.0)
            throw AppError(QStringLiteral("Membro \"gradingId\" da resposta não é um número inteiro."));
        q.gradingId = qint64(d);
    }
    const QJsonValue nome = dados.value(QStringLiteral("gradingName"));
    if (!nome.isUndefined())
        q.gradingName = texto(nome);
    return q;
}

RespostaServico::ParametrosCodigoBarras RespostaServico::parametrosCodigoBarras(const QString& objetoJson)
{
    const QJsonObject o = objeto(objetoJson);
    ParametrosCodigoBarras p;
    const QString dt = membroTexto(o, QStringLiteral("in_dt_abate"));
    const QString seq = membroTexto(o, QStringLiteral("in_nr_sequencial"));
    const QString lote = membroTexto(o, QStringLiteral("in_nr_lote_abate"));
    const QString lado = membroTexto(o, QStringLiteral("in_nr_lado"));
    p.consulta = QStringLiteral("in_dt_abate=") + dt + QStringLiteral("&in_nr_sequencial=") + seq +
                 QStringLiteral("&in_nr_lote_abate=") + lote + QStringLiteral("&in_nr_lado=") + lado;
    p.seq = QStringLiteral("Sequência: ") + seq;
    p.lote = QStringLiteral(" Lote: ") + lote;
    p.banda = QStringLiteral(" Banda: ") + lado;
    return p;
}

QString RespostaServico::semEscapesUnicode(const QString& json)
{
    QString out;
    out.reserve(json.size());
    for (qsizetype i = 0; i < json.size(); ++i) {
        const QChar c = json.at(i);
        if (c != QLatin1Char('\\') || i + 1 >= json.size()) {
            out += c;
            continue;
        }
        const QChar next = json.at(i + 1);
        bool ok = false;
        const uint code =
            next == QLatin1Char('u') && i + 6 <= json.size() ? json.mid(i + 2, 4).toUInt(&ok, 16) : 0;
        // Control characters and surrogate halves stay escaped: unescaped they would break the JSON.
        if (ok && code >= 0x20 && (code < 0xD800 || code > 0xDFFF)) {
            out += QChar(char16_t(code));
            i += 5;
            continue;
        }
        // Any other escape (an escaped backslash included) is kept whole.
        out += c;
        out += next;
        ++i;
    }
    return out;
}
