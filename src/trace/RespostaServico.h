#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// Readers of what the traceability and grading services answer, and the texts built from those
// answers. Pure functions of text: whatever a service sends gives a value or an AppError with a
// message, never a crash.
class RespostaServico {
public:
    // A member as text: a string's content, true/false, a number's digits, null as "null",
    // arrays and objects as compact JSON.
    static QString texto(const QJsonValue& value);
    // The answer as a JSON object; false when it is not one.
    static bool lerObjeto(const QString& answer, QJsonObject& object);
    // The same, failing with the JSON reader's message.
    static QJsonObject objeto(const QString& answer);

    // The failure envelope {"msg":"m","success":false}. Quotes, backslashes and control
    // characters of m are escaped (anything else stands as it is), so that the log can read its
    // own envelope back whatever the message says.
    static QString envelopeFalha(const QString& mensagem);
    static QString textoJsonMinimo(const QString& texto);

    // The token of a login answer; fails when the answer is not an object or has no text "token".
    static QString token(const QString& answer);

    // Text of an HTTP error answer of a resource: "error", else "message", else "code", else the body.
    static QString textoErroHttp(const QString& body);
    // Text of an HTTP error answer of the traceability login.
    static QString textoErroAutenticacao(const QString& body);
    // Text of a REST answer other than 200 (grading resource); fails with the JSON reader's
    // message when a non-empty body is not an object with "message".
    static QString textoFalhaRest(const QString& servico, int status, const QString& body);
    // Text of a grading login answer other than 200.
    static QString textoFalhaAutenticacaoIA(int status, const QString& body);

    // How an exchange goes into the integration log.
    struct LeituraLog {
        QString jsonRetorno; // the answer when it is a JSON object, else empty
        QString mensagem;
        bool executada = false;
    };
    static LeituraLog leituraLog(const QString& answer);

    // A barcode answer: its "msg" member is itself a JSON object with the carcass's barcode.
    struct CodigoBarras {
        QString codigoBarra, dataAbate, sequencial, numeroLoteAbate, tipoSelo, pesoVivo, pesoCarcaca,
            pesoPagadoria, numeroLado;
    };
    static CodigoBarras codigoBarras(const QString& answer);

    // A grading answer, as the station reads it. falha: "code" was true (mensagem is its
    // "message", empty when absent); semData: no "data"; anything else out of shape fails.
    struct QualidadeIA {
        bool falha = false;
        bool semData = false;
        QString mensagem;
        qint64 gradingId = 0;
        QString gradingName;
    };
    static QualidadeIA qualidadeIA(const QString& answer);

    // The barcode request's query string from its mapped object, and the three identifier parts
    // ("Sequência: 12", " Lote: 45-1", " Banda: 2").
    struct ParametrosCodigoBarras {
        QString consulta, seq, lote, banda;
    };
    static ParametrosCodigoBarras parametrosCodigoBarras(const QString& objetoJson);

    // The slaughter schedule goes out with its \u escapes as plain characters.
    static QString semEscapesUnicode(const QString& json);
};
