// Stands in for the traceability service (--service ecotrace) or the automatic grading service
// (--service grading) on 127.0.0.1. It checks every request against the client's contract
// (path, method, headers, a fresh token used once, body keys in their order and their types),
// answers as the services do, and appends one JSON line per request to --record (passwords and
// tokens are never written: the record says only whether they were right).
//
//   kolma-service-sim --service ecotrace --port 18080 --user EMAIL --password-file FILE
//       [--cnpj DIGITS] [--port-file FILE] [--control FILE] [--record FILE]
//       [--tls-cert FILE --tls-key FILE] [--grading-id N] [--grading-name TEXT]
//       [--grading-path PATH (the grading resource, /grading/sequence by default)]
//
// Its behaviour comes from a mode line, read from the first line of --control every 100 ms or
// posted to /_sim/mode (answered at once, whatever the mode): "[login:]MODE [N]". MODE applies
// to the next N requests (all of them without N) of the resources, or of the logins with
// "login:", then "ok" returns:
//   ok           answers normally
//   refuse-login the login is refused (401), as for a wrong password
//   error        HTTP 500 with a JSON failure envelope
//   error-plain  HTTP 500 with a plain text body
//   garbage      200 with a body that is not JSON
//   no-members   200 with {}
//   wrong-types  200 with the expected members of the wrong types
//   grading-fail the grading answer says it failed ("code": true)
//   no-data      the grading answer has no "data"
//   echo         HTTP 400 whose message repeats what came (body and token headers), as careless
//                services do
//   rejected     200 with "success": false and the service's reason
//   refuse-record ID  refuses, with HTTP 422, every request about slaughter record ID (its
//                "in_cod_barra_ind"), until another mode line; others are answered normally
//   stall        accepts the request and never answers
//   slow         answers normally, 700 ms late (within the client's wait between reads)
//   refuse [MS]  stops listening (for MS milliseconds when given): connections are refused
#include <QAbstractHttpServer>
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {
// Each kind names a test in tipoErrado, not a C++ type: the values arrive as JSON, where a date is
// text and a weight may be a number or text.
enum class Tipo { Inteiro, Texto, Data, Numero };

// nome is a bare pointer that nobody frees, so it must point to a string literal or to something
// else that lives as long as the program.
struct Chave {
    const char* nome;
    Tipo tipo;
};

// The order of the rows is part of the contract: conferirObjeto compares these names, one by one,
// with the order found in the request's text. Moving a row here makes a request that used to pass
// break the contract.
const QList<Chave> kClassificacao{{"in_id_acabamento", Tipo::Inteiro},
                                  {"in_id_conformacao", Tipo::Inteiro},
                                  {"in_flag_contusao", Tipo::Inteiro},
                                  {"in_dt_abate", Tipo::Data},
                                  {"in_id_destino_abate", Tipo::Inteiro},
                                  {"in_id_destino_mercado", Tipo::Numero},
                                  {"in_st_genero_animal", Tipo::Texto},
                                  {"in_st_forn_cpf_cnpj", Tipo::Texto},
                                  {"in_nr_escala_abate", Tipo::Inteiro},
                                  {"in_id_empresa_abate", Tipo::Texto},
                                  {"in_st_forn_ie", Tipo::Texto},
                                  {"in_id_status_integracao", Tipo::Inteiro},
                                  {"in_nr_banda", Tipo::Inteiro},
                                  {"in_id_maturidade", Tipo::Inteiro},
                                  {"in_nr_lote_abate", Tipo::Texto},
                                  {"in_id_raca", Tipo::Inteiro},
                                  {"in_nr_sequencial", Tipo::Inteiro},
                                  {"in_nr_sequencial_final", Tipo::Inteiro},
                                  {"in_st_sisbov", Tipo::Texto},
                                  {"in_st_chip", Tipo::Texto},
                                  {"in_peso", Tipo::Numero},
                                  {"in_dif", Tipo::Texto},
                                  {"in_cod_barra_ind", Tipo::Texto}};
const QList<Chave> kPesoResgate{{"in_dt_abate", Tipo::Data},
                                {"in_nr_sequencial", Tipo::Inteiro},
                                {"in_nr_banda", Tipo::Inteiro},
                                {"in_peso", Tipo::Numero},
                                {"in_nr_lote_abate", Tipo::Texto}};
// The first four rows of kPesoResgate, that is, the same body without in_nr_lote_abate. A key
// added or moved among those four changes both contracts, and kPesoResgate must stay defined above
// this line so that it is built first.
const QList<Chave> kAtualizaPeso = kPesoResgate.first(4);
// Close to kPesoResgate but without in_peso. The missing key is in the middle, so first() can't
// derive this list.
const QList<Chave> kCancelaPeso{{"in_dt_abate", Tipo::Data},
                                {"in_nr_sequencial", Tipo::Inteiro},
                                {"in_nr_banda", Tipo::Inteiro},
                                {"in_nr_lote_abate", Tipo::Texto}};
const QList<Chave> kCorrelacionamento{{"v_dt_abate", Tipo::Data},
                                      {"v_forn_cpf_cnpj", Tipo::Texto},
                                      {"v_forn_ie", Tipo::Texto},
                                      {"v_forn_nfes", Tipo::Texto},
                                      {"v_nr_lote_abate", Tipo::Texto},
                                      {"v_nr_sequencial", Tipo::Inteiro},
                                      {"v_nr_sequencial_final", Tipo::Inteiro},
                                      {"v_nr_escala_abate", Tipo::Inteiro}};
// Builds the contract for one object of the EscalaAbate array. The kind of each key is worked out
// from its name, so a new name must fit the tests below or it becomes Texto. The last key of the
// real body, notas_fiscais, isn't here: responderRecurso passes it as an extra.
QList<Chave> escala()
{
    QList<Chave> c;
    const char* const textos[] = {"nr_op",
                                  "dt_abate",
                                  "cnpj_emp_destino",
                                  "faz_nome",
                                  "faz_num_car",
                                  "faz_num_incra",
                                  "faz_num_lar_lau",
                                  "faz_num_licenca_ambiental",
                                  "faz_num_licenca_operacao",
                                  "faz_num_nirf",
                                  "faz_num_sisbov",
                                  "faz_endereco",
                                  "faz_cidade",
                                  "faz_estado",
                                  "faz_cep",
                                  "nr_lote_abate",
                                  "nr_escala_abate",
                                  "nr_seq_abate",
                                  "nr_currais",
                                  "mercado",
                                  "qtde",
                                  "tipo_animal",
                                  "gtas",
                                  "prod_nome_razaosocial",
                                  "prod_cpf_cnpj",
                                  "prod_num_ie",
                                  "prod_rg",
                                  "prod_rg_orgaoemissor",
                                  "prod_dt_nascimento",
                                  "prod_endereco",
                                  "prod_cidade",
                                  "prod_estado",
                                  "prod_cep",
                                  "prod_email",
                                  "dt_alteracao_escala",
                                  "id_monitoramento"};
    for (const char* nome : textos) {
        const QByteArray n(nome);
        // "dt_abate" is a date by its prefix, while "prod_dt_nascimento" needs the suffix test
        // because it starts with "prod_". "nr_op" and the other "nr_" names fall through to text.
        // The pointer stored is the literal's, not that of n, which dies at the end of each pass.
        c.append({nome, n == "qtde"                                           ? Tipo::Inteiro
                        : n.startsWith("dt_") || n.endsWith("_dt_nascimento") ? Tipo::Data
                                                                              : Tipo::Texto});
    }
    return c;
}

// The keys of a JSON object (depth 1) or of each object of an array (depth 2), in their order
// in the text (a parsed QJsonObject sorts them).
QList<QStringList> chavesEmOrdem(const QByteArray& json, int profundidadeChaves)
{
    // A small scanner that tracks only depth and strings. With depth 1, {"a":1,"b":[2,3]} gives
    // one list, a and b: the comma inside the array is at depth 2 and is ignored. It doesn't
    // validate, so callers first make sure that the text parses as an object or an array.
    QList<QStringList> objetos;
    int profundidade = 0;
    bool emTexto = false;
    // True from an opening brace or a comma at the wanted depth until the next string ends. That
    // string is the key; a string after the colon finds the flag down and is skipped as a value.
    bool esperandoChave = false;
    QByteArray atual;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const char c = json.at(i);
        if (emTexto) {
            // The backslash and the character after it are copied together, so an escaped quote
            // doesn't end the string. They stay undecoded until the key is complete.
            if (c == '\\') {
                atual += c;
                if (i + 1 < json.size())
                    atual += json.at(++i);
            } else if (c == '"') {
                emTexto = false;
                if (esperandoChave) {
                    // Wrapping the raw key in a one-element array lets the JSON parser decode its
                    // escapes, so the name compares equal to the one in the contract however the
                    // client escaped it.
                    const QJsonDocument d = QJsonDocument::fromJson("[\"" + atual + "\"]");
                    objetos.last() << d.array().at(0).toString();
                    esperandoChave = false;
                }
            } else {
                atual += c;
            }
            continue;
        }
        switch (c) {
        case '"':
            emTexto = true;
            atual.clear();
            break;
        case '{':
            ++profundidade;
            // Both braces and brackets count as depth, so the objects of a top-level array are at
            // depth 2 and anything nested in them is deeper and ignored.
            if (profundidade == profundidadeChaves) {
                // An empty object adds an empty list too, which keeps the lists aligned with the
                // elements of the array for callers that look them up by index.
                objetos.append(QStringList());
                esperandoChave = true;
            }
            break;
        case '[':
            ++profundidade;
            break;
        case '}':
        case ']':
            --profundidade;
            break;
        case ',':
            // The check for an empty list matters for input such as [["a","b"]] at depth 2: the
            // inner comma is at the wanted depth, but no object has been opened, and recording "b"
            // would call last() on an empty list.
            if (profundidade == profundidadeChaves && !objetos.isEmpty())
                esperandoChave = true;
            break;
        default:
            break;
        }
    }
    return objetos;
}

// Returns an empty string when the value fits, otherwise the wording of what was expected, which
// conferirObjeto puts into the violation.
QString tipoErrado(const QJsonValue& v, Tipo tipo)
{
    // These check the shape only: 2024-13-45 passes as a date. Being static, each expression is
    // built once and reused for later values.
    static const QRegularExpression data(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression decimal(QStringLiteral("^-?\\d+\\.\\d{2}$"));
    switch (tipo) {
    case Tipo::Inteiro:
        // JSON has a single number type, held as a double, so a whole number is one that survives
        // the trip through qint64: 3.0 passes, and 3.5 becomes 3 and fails.
        return v.isDouble() && v.toDouble() == double(qint64(v.toDouble())) ? QString()
                                                                            : QStringLiteral("inteiro");
    case Tipo::Texto:
        return v.isString() ? QString() : QStringLiteral("texto");
    case Tipo::Data:
        // Null is how a client says it has no date; an empty string doesn't match the pattern and
        // is a violation.
        return v.isNull() || (v.isString() && data.match(v.toString()).hasMatch())
                   ? QString()
                   : QStringLiteral("data ou null");
    case Tipo::Numero:
        // 130 and "130.50" pass. The bare number 130.5 fails because it isn't whole, and the text
        // "130.5" fails because it has one decimal.
        return (v.isDouble() && v.toDouble() == double(qint64(v.toDouble()))) ||
                       (v.isString() && decimal.match(v.toString()).hasMatch())
                   ? QString()
                   : QStringLiteral("inteiro ou texto com duas decimais");
    }
    return {};
}

// Adds to violacoes whatever is wrong with one object, without stopping at the first problem. o
// supplies the values and ordem the key order, which o itself has lost, so both must come from the
// same text. Names in extras must follow the contract's keys, but their values aren't checked.
void conferirObjeto(const QJsonObject& o, const QStringList& ordem, const QList<Chave>& contrato,
                    const QStringList& extras, QStringList& violacoes)
{
    QStringList esperado;
    for (const Chave& c : contrato)
        esperado << QString::fromLatin1(c.nome);
    esperado << extras;
    // One comparison of whole lists catches missing, unknown, repeated and misplaced keys, and
    // reports them as a single violation with both lists.
    if (ordem != esperado)
        violacoes << QStringLiteral("chaves %1, esperadas %2").arg(ordem.join(u','), esperado.join(u','));
    for (const Chave& c : contrato) {
        const QString nome = QString::fromLatin1(c.nome);
        // An absent key has already been reported by the comparison above; testing its type would
        // report it twice.
        if (!o.contains(nome))
            continue;
        const QString erro = tipoErrado(o.value(nome), c.tipo);
        if (!erro.isEmpty())
            violacoes << QStringLiteral("%1 deveria ser %2").arg(nome, erro);
    }
}

// A parsed mode line. The default value means "answer normally", so assigning Modo() is how the
// rest of the code ends a mode.
struct Modo {
    QString nome = QStringLiteral("ok");
    bool login = false;
    // The number after the mode, whatever it means there: a count of requests for most modes,
    // milliseconds for refuse, a record ID for refuse-record. definir sorts out the last two.
    int restantes = -1; // -1: until changed
};

// "login:error 2" gives nome "error", login true and restantes 2; "stall" alone keeps -1 and lasts
// until changed. An empty line gives the default mode, and words after the second are ignored.
Modo lerModo(const QString& linha)
{
    Modo m;
    const QStringList partes = linha.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (partes.isEmpty())
        return m;
    m.nome = partes.at(0);
    if (m.nome.startsWith(QLatin1String("login:"))) {
        m.login = true;
        m.nome.remove(0, 6);
    }
    // Text that isn't a number becomes 0, and handleRequest applies a mode with 0 left to no
    // request.
    if (partes.size() > 1)
        m.restantes = partes.at(1).toInt();
    return m;
}

// Plays either service, chosen by servico. main fills the public fields, then calls escutar, bind
// and iniciarControle in that order; from then on the event loop drives it through handleRequest
// and the timer. The mode, the refused record and the tokens are shared by all connections, so a
// mode set through one affects requests on the others.
class Servico : public QAbstractHttpServer {
public:
    QString servico;
    QString usuario;
    QString senha;
    QString cnpj;
    QString registro;
    QString controle;
    int gradingId = 1;
    QString gradingName = QStringLiteral("PADRAO");
    QString gradingPath = QStringLiteral("/grading/sequence");
    // Must be set before escutar or definir runs, as both use it unchecked. main creates it with
    // this object as its parent, which deletes it.
    QTcpServer* tcp = nullptr;
    // 0 asks the system for a free port. escutar then stores the real one here, and main writes it
    // to the port file.
    quint16 porta = 0;

    void iniciarControle()
    {
        connect(&m_relogio, &QTimer::timeout, this, [this] { lerControle(); });
        m_relogio.start(100);
        // Reads once without waiting for the first tick, so a mode already in the file is in force
        // before the event loop serves any request.
        lerControle();
    }

    // Puts a new mode line into force, from the control file or from /_sim/mode. It replaces the
    // previous state entirely, including a refused record, and also closes or reopens the port.
    void definir(const QString& linha)
    {
        m_modo = lerModo(linha);
        m_registroRecusado = 0;
        if (m_modo.nome == QLatin1String("refuse-record")) {
            // "refuse-record 7" was parsed with 7 as its count. The number moves to its own field
            // and the mode goes back to ok, so the refusal doesn't run out after 7 requests.
            // Without an ID the value is -1, which refuses nothing.
            m_registroRecusado = m_modo.restantes;
            m_modo = Modo();
        }
        if (m_modo.nome == QLatin1String("refuse")) {
            // Closing the listener turns away new connections only; those already open stay
            // usable, and handleRequest answers them normally.
            tcp->close();
            // Without a time the port stays closed until another mode line arrives. A new
            // connection can't bring it, so it normally has to come through the control file.
            if (m_modo.restantes > 0)
                QTimer::singleShot(m_modo.restantes, this, [this] {
                    m_modo = Modo();
                    escutar();
                });
        } else {
            // Any mode other than refuse needs the port open, so this ends an earlier refuse. When
            // the port is already open, nothing happens.
            escutar();
        }
    }

    // Can be called repeatedly: it does nothing while the port is open. A failure is printed here,
    // so callers need only the result.
    bool escutar()
    {
        if (tcp->isListening())
            return true;
        if (!tcp->listen(QHostAddress::LocalHost, porta)) {
            std::fprintf(stderr, "kolma-service-sim: %s\n", qPrintable(tcp->errorString()));
            return false;
        }
        // With porta 0 the system might pick 49152. Keeping that number makes a reopening after
        // refuse use 49152 again, so the address the client was given stays good.
        porta = tcp->serverPort();
        return true;
    }

protected:
    // Takes each request through fixed steps: handle a mode change, settle which mode applies and
    // count it down, check the request, write the record, and only then answer. It returns true on
    // every path, which tells Qt that the request has been dealt with.
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        const QString caminho = request.url().path();
        if (caminho == QLatin1String("/_sim/mode")) {
            // The mode is in force before "ok" goes out, so a caller that waits for the answer
            // knows the next request will meet it. These posts are neither recorded nor counted
            // against a mode.
            definir(QString::fromUtf8(request.body()));
            makeResponder(request, socket).write(QByteArray("ok\n"), "text/plain");
            return true;
        }
        // Any path other than the service's login path is treated as a resource, and an unknown
        // one is reported there as a violation.
        const bool login =
            caminho == (servico == QLatin1String("grading") ? QLatin1String("/auth/get-token")
                                                            : QLatin1String("/Ecotrace/Autenticacao"));
        QString modo;
        // A mode touches only its own side: "login:error 1" lets resource requests pass without
        // using up its count. refuse is excluded because it acts on the port, not on answers.
        if (m_modo.login == login && m_modo.nome != QLatin1String("ok") &&
            m_modo.nome != QLatin1String("refuse") && m_modo.restantes != 0) {
            // The name is copied first because the last use resets m_modo. With "error 2" the
            // first request leaves 1, the second leaves 0 and restores ok yet still gets its
            // error, and the third is answered normally. A count of -1 is never lowered.
            modo = m_modo.nome;
            if (m_modo.restantes > 0 && --m_modo.restantes == 0)
                m_modo = Modo();
        }
        QJsonObject entrada;
        QStringList violacoes;
        entrada[QStringLiteral("path")] = caminho;
        entrada[QStringLiteral("method")] = QString::fromLatin1(metodo(request));
        entrada[QStringLiteral("query")] = request.url().query(QUrl::FullyDecoded);
        entrada[QStringLiteral("mode")] = modo.isEmpty() ? QStringLiteral("ok") : modo;
        // The checks run whatever the mode, so the record shows contract violations even for a
        // simulated failure, and a resource request uses up its token.
        const auto [status, corpo] = login ? responderLogin(request, modo, entrada, violacoes)
                                           : responderRecurso(request, caminho, modo, entrada, violacoes);
        entrada[QStringLiteral("violations")] = QJsonArray::fromStringList(violacoes);
        // Written before the answer, so a client that has its answer can already find the line,
        // and a stalled request is recorded too.
        gravar(entrada);
        // No responder is created, so nothing is written to the socket and the client is left to
        // its own timeout.
        if (modo == QLatin1String("stall"))
            return true; // never answered
        if (modo == QLatin1String("slow")) {
            // A responder can be moved but not copied; the shared pointer lets the lambda hold it
            // and keeps it alive until the timer fires. Body and status are captured by value
            // because this call returns long before that. Other requests are served in the
            // meantime.
            auto tarde = std::make_shared<QHttpServerResponder>(makeResponder(request, socket));
            QTimer::singleShot(700, this, [tarde, corpo = corpo, status = status] {
                tarde->write(corpo, "application/json; charset=utf-8",
                             QHttpServerResponder::StatusCode(status));
            });
            return true;
        }
        QHttpServerResponder responder = makeResponder(request, socket);
        // These two modes send bodies that aren't JSON, so their content type must not claim it.
        const bool json = modo != QLatin1String("error-plain") && modo != QLatin1String("garbage");
        responder.write(corpo, json ? "application/json; charset=utf-8" : "text/plain; charset=utf-8",
                        QHttpServerResponder::StatusCode(status));
        return true;
    }

    // Qt calls this when handleRequest returns false. As that doesn't happen here, a wrong path
    // gets a contract violation rather than this 404.
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override
    {
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    }

private:
    // Gives the name used both in the record and in the method check. Anything but GET, POST and
    // PUT becomes "OTHER", which matches no expected method.
    static QByteArray metodo(const QHttpServerRequest& request)
    {
        switch (request.method()) {
        case QHttpServerRequest::Method::Get:
            return "GET";
        case QHttpServerRequest::Method::Post:
            return "POST";
        case QHttpServerRequest::Method::Put:
            return "PUT";
        default:
            return "OTHER";
        }
    }

    // A file that can't be opened leaves the current mode alone, so the control file may be
    // created later or replaced while this runs.
    void lerControle()
    {
        if (controle.isEmpty())
            return;
        QFile f(controle);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QString linha = QString::fromUtf8(f.readAll()).section(QLatin1Char('\n'), 0, 0).trimmed();
        // Only a changed line counts; otherwise "error 1" would be renewed at every tick and never
        // run out. It follows that writing the same line again does nothing until a different one
        // has been read in between. A mode posted to /_sim/mode also survives an unchanged file.
        if (linha != m_linhaControle) {
            m_linhaControle = linha;
            definir(linha);
        }
    }

    // Opens and closes the file for each entry, so every line is on disk for a reader once this
    // returns. Compact JSON escapes line breaks inside strings, which keeps one entry to one line.
    // If the file can't be opened, the request is still answered.
    void gravar(const QJsonObject& entrada)
    {
        if (registro.isEmpty())
            return;
        QFile f(registro);
        if (f.open(QIODevice::Append))
            f.write(QJsonDocument(entrada).toJson(QJsonDocument::Compact) + '\n');
    }

    void exigir(const QHttpServerRequest& request, const QByteArray& metodoEsperado, QStringList& violacoes)
    {
        if (metodo(request) != metodoEsperado)
            violacoes << QStringLiteral("método %1, esperado %2")
                             .arg(QString::fromLatin1(metodo(request)), QString::fromLatin1(metodoEsperado));
    }

    // The value must match exactly: "application/json; charset=utf-8" is a violation where
    // "application/json" is expected. A missing header reads as empty and is reported as "".
    void cabecalho(const QHttpServerRequest& request, const QByteArray& nome, const QByteArray& valor,
                   QStringList& violacoes)
    {
        if (request.value(nome) != valor)
            violacoes << QStringLiteral("cabeçalho %1: \"%2\", esperado \"%3\"")
                             .arg(QString::fromLatin1(nome), QString::fromUtf8(request.value(nome)),
                                  QString::fromLatin1(valor));
    }

    // Joins four random 64-bit numbers in hexadecimal, so the length varies slightly up to 64
    // digits. The token is stored before it is returned; without that, conferirToken would call it
    // unknown.
    QString novoToken()
    {
        QString t;
        for (int i = 0; i < 4; ++i)
            t += QString::number(QRandomGenerator::global()->generate64(), 16);
        m_tokens.insert(t);
        return t;
    }

    // A token is good once: every attempt logs in anew.
    QString conferirToken(const QByteArray& token)
    {
        const QString t = QString::fromUtf8(token);
        if (t.isEmpty())
            return QStringLiteral("missing");
        // Checking a token also spends it, so call this once per request. The token moves from one
        // set to the other, which lets a second use be told apart ("reused") from a token that was
        // never issued ("unknown").
        if (m_tokens.remove(t)) {
            m_usados.insert(t);
            return QStringLiteral("valid");
        }
        return m_usados.contains(t) ? QStringLiteral("reused") : QStringLiteral("unknown");
    }

    static QString eco(const QHttpServerRequest& request)
    {
        // The three values go in with a single arg() call, so a "%2" inside the body is left as
        // text instead of being taken for a marker.
        return QStringLiteral("Recebido: %1 x-access-token=%2 Authorization=%3")
            .arg(QString::fromUtf8(request.body()), QString::fromUtf8(request.value("x-access-token")),
                 QString::fromUtf8(request.value("Authorization")));
    }

    // The same text goes under three names because the one envelope serves both services and every
    // kind of failure.
    static QByteArray falha(const QString& texto)
    {
        QJsonObject o{{QStringLiteral("success"), false},
                      {QStringLiteral("msg"), texto},
                      {QStringLiteral("error"), texto},
                      {QStringLiteral("message"), texto}};
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    }

    // Gives the answer of the modes that fix it completely. tratado false means the caller must go
    // on and build its own: that is the case for ok, slow, grading-fail and no-data, and for a
    // name it doesn't know. echo is handled by the callers, since it needs the request.
    std::pair<int, QByteArray> respostaDoModo(const QString& modo, bool& tratado)
    {
        tratado = true;
        // The mode name alone doesn't reach the login: lerModo sets the login side only from the
        // prefix, so the line has to be "login:refuse-login". Without the prefix, resource
        // requests get this 401.
        if (modo == QLatin1String("refuse-login"))
            return {401, falha(QStringLiteral("Usuário ou senha inválidos"))};
        if (modo == QLatin1String("error"))
            return {500, falha(QStringLiteral("Falha simulada no serviço"))};
        if (modo == QLatin1String("error-plain"))
            return {500, QByteArray("Falha simulada no serviço")};
        if (modo == QLatin1String("garbage"))
            return {200, QByteArray("<html>resposta que não é JSON")};
        if (modo == QLatin1String("no-members"))
            return {200, QByteArray("{}")};
        // One body serves both services: token is a number instead of text, success an array and
        // code a text instead of booleans, msg an object instead of text, and data a number
        // instead of an object.
        if (modo == QLatin1String("wrong-types"))
            return {
                200,
                QByteArray("{\"token\":12345,\"success\":[1],\"msg\":{\"a\":1},\"code\":\"x\",\"data\":7}")};
        // Only fills the return value; handleRequest leaves before writing it.
        if (modo == QLatin1String("stall"))
            return {200, QByteArray()};
        if (modo == QLatin1String("rejected"))
            return {200, QJsonDocument(QJsonObject{{QStringLiteral("success"), false},
                                                   {QStringLiteral("msg"),
                                                    QStringLiteral("Registro rejeitado: lote sem escala")}})
                             .toJson(QJsonDocument::Compact)};
        tratado = false;
        return {};
    }

    // Runs all its checks first, then picks the answer by rank: echo, a simulated mode, 400 for a
    // broken contract, 401 for wrong credentials, and last a new token. A malformed login is
    // therefore refused with 400 even when the password is right.
    std::pair<int, QByteArray> responderLogin(const QHttpServerRequest& request, const QString& modo,
                                              QJsonObject& entrada, QStringList& violacoes)
    {
        exigir(request, "POST", violacoes);
        cabecalho(request, "Content-Type", "application/json", violacoes);
        const bool ecotrace = servico == QLatin1String("ecotrace");
        if (ecotrace)
            cabecalho(request, "Cache-Control", "no-cache", violacoes);
        QJsonParseError erro{};
        const QJsonDocument doc = QJsonDocument::fromJson(request.body(), &erro);
        bool credenciais = false;
        if (!doc.isObject()) {
            violacoes << QStringLiteral("corpo do login não é um objeto JSON");
        } else {
            const QJsonObject o = doc.object();
            const QList<QStringList> ordem = chavesEmOrdem(request.body(), 1);
            QList<Chave> contrato{{"email", Tipo::Texto}, {"password", Tipo::Texto}};
            // The ecotrace login has cnpj as its first key. Its position counts, because
            // conferirObjeto compares the order.
            if (ecotrace)
                contrato.prepend({"cnpj", Tipo::Texto});
            conferirObjeto(o, ordem.value(0), contrato, {}, violacoes);
            // The value is compared only when --cnpj was given; otherwise any text passes.
            if (ecotrace && !cnpj.isEmpty() && o.value(QStringLiteral("cnpj")).toString() != cnpj)
                violacoes << QStringLiteral("cnpj \"%1\", esperado \"%2\"")
                                 .arg(o.value(QStringLiteral("cnpj")).toString(), cnpj);
            // An empty senha means that the password file was empty or unreadable. In that case no
            // login is accepted, rather than one with an empty password.
            credenciais = o.value(QStringLiteral("email")).toString() == usuario &&
                          o.value(QStringLiteral("password")).toString() == senha && !senha.isEmpty();
        }
        // The record gets only this yes or no; unlike a resource request, a login doesn't have its
        // body recorded.
        entrada[QStringLiteral("credentials")] = credenciais;
        if (modo == QLatin1String("echo"))
            return {400, falha(eco(request))};
        bool tratado = false;
        auto r = respostaDoModo(modo, tratado);
        if (tratado)
            return r;
        if (!violacoes.isEmpty())
            return {400, falha(QStringLiteral("Contrato violado: ") + violacoes.join(QStringLiteral("; ")))};
        if (!credenciais)
            return {401, falha(QStringLiteral("Usuário ou senha inválidos"))};
        return {200, QJsonDocument(QJsonObject{{QStringLiteral("token"), novoToken()}})
                         .toJson(QJsonDocument::Compact)};
    }

    // Checks the token, the headers and then the query or the body for the resource, collecting
    // violations in one list. Then it ranks the answers: echo, the refused record, a simulated
    // mode, the violations, and finally the normal answer of the service.
    std::pair<int, QByteArray> responderRecurso(const QHttpServerRequest& request, const QString& caminho,
                                                const QString& modo, QJsonObject& entrada,
                                                QStringList& violacoes)
    {
        const bool ecotrace = servico == QLatin1String("ecotrace");
        // Picks the ecotrace resource by the last part of the path, such as "AtualizaPeso";
        // grading compares the whole path with gradingPath instead.
        const QString nome = caminho.section(QLatin1Char('/'), -1);
        QString token;
        if (ecotrace) {
            cabecalho(request, "Cache-Control", "no-cache", violacoes);
            cabecalho(request, "Content-type", "application/json", violacoes);
            // The token is spent here even if the request is refused further down, so a retry
            // needs a new login.
            token = conferirToken(request.value("x-access-token"));
        } else {
            const QByteArray autorizacao = request.value("Authorization");
            if (!autorizacao.startsWith("Bearer "))
                violacoes << QStringLiteral("cabeçalho Authorization sem \"Bearer \"");
            // "Bearer " is 7 characters long. An absent or shorter header leaves nothing after the
            // cut and counts as a missing token.
            token = conferirToken(autorizacao.mid(7));
        }
        entrada[QStringLiteral("token")] = token;
        if (token != QLatin1String("valid"))
            violacoes << QStringLiteral("token %1").arg(token);

        const QByteArray corpo = request.body();
        entrada[QStringLiteral("body")] = QString::fromUtf8(corpo);
        QString esperado;
        if (!ecotrace && caminho != gradingPath)
            violacoes << QStringLiteral("recurso desconhecido %1").arg(caminho);
        // Every grading request and this one ecotrace resource are GETs with their data in the
        // query; the other ecotrace resources are POSTs.
        if (!ecotrace || nome == QLatin1String("SolicitaCodigoBarras")) {
            exigir(request, "GET", violacoes);
            const QStringList chaves =
                ecotrace ? QStringList{QStringLiteral("in_dt_abate"), QStringLiteral("in_nr_sequencial"),
                                       QStringLiteral("in_nr_lote_abate"), QStringLiteral("in_nr_lado")}
                         : QStringList{QStringLiteral("sequenceNr"), QStringLiteral("sideNr"),
                                       QStringLiteral("slaughterDt")};
            QStringList recebidas;
            // queryItems keeps the order of the URL and any repeats, so comparing the lists checks
            // the order as well as the names. The values aren't checked.
            for (const auto& [chave, valor] : request.query().queryItems())
                recebidas << chave;
            if (recebidas != chaves)
                violacoes << QStringLiteral("consulta %1, esperada %2")
                                 .arg(recebidas.join(u','), chaves.join(u','));
            if (!corpo.isEmpty())
                violacoes << QStringLiteral("GET com corpo");
        } else {
            exigir(request, "POST", violacoes);
            const QJsonDocument doc = QJsonDocument::fromJson(corpo);
            // Shared by the resources whose body is a single object. The key order is read only
            // once the text is known to parse as an object.
            auto objeto = [&](const QList<Chave>& contrato) {
                if (!doc.isObject())
                    violacoes << QStringLiteral("corpo não é um objeto JSON");
                else
                    conferirObjeto(doc.object(), chavesEmOrdem(corpo, 1).value(0), contrato, {}, violacoes);
            };
            if (nome == QLatin1String("EnviaClassificacaoAbate"))
                objeto(kClassificacao);
            else if (nome == QLatin1String("AtualizaPesoResgate"))
                objeto(kPesoResgate);
            else if (nome == QLatin1String("AtualizaPeso"))
                objeto(kAtualizaPeso);
            else if (nome == QLatin1String("CancelaPeso"))
                objeto(kCancelaPeso);
            else if (nome == QLatin1String("EnviaCorrelacionamentoAbate"))
                objeto(kCorrelacionamento);
            else if (nome == QLatin1String("CancelaPesoMorto")) {
                // This POST must have an empty body. Whatever it carries in the query is recorded
                // but not checked.
                if (!corpo.isEmpty())
                    violacoes << QStringLiteral("CancelaPesoMorto com corpo");
            } else if (nome == QLatin1String("EscalaAbate")) {
                // An empty array is refused too, since it holds nothing to check.
                if (!doc.isArray() || doc.array().isEmpty()) {
                    violacoes << QStringLiteral("corpo não é uma lista JSON de escalas");
                } else {
                    // Depth 2 reaches the objects directly inside the array, and ordens.value(i)
                    // then belongs to element i. Objects nested in notas_fiscais are deeper and
                    // don't disturb the lists.
                    const QList<QStringList> ordens = chavesEmOrdem(corpo, 2);
                    const QList<Chave> contrato = escala();
                    for (qsizetype i = 0; i < doc.array().size(); ++i)
                        conferirObjeto(doc.array().at(i).toObject(), ordens.value(i), contrato,
                                       {QStringLiteral("notas_fiscais")}, violacoes);
                }
            } else {
                violacoes << QStringLiteral("recurso desconhecido %1").arg(caminho);
            }
        }
        if (modo == QLatin1String("echo"))
            return {400, falha(eco(request))};
        // The ID is compared in its barcode form, "R" and 13 digits padded with zeros: 7 becomes
        // "R0000000000007". A body without that key doesn't match and goes on as usual. This comes
        // before the violations, so the chosen record gets 422 even if its request also breaks the
        // contract.
        if (ecotrace && m_registroRecusado > 0 &&
            QJsonDocument::fromJson(corpo).object().value(QStringLiteral("in_cod_barra_ind")).toString() ==
                QStringLiteral("R%1").arg(m_registroRecusado, 13, 10, QLatin1Char('0')))
            return {422, falha(QStringLiteral("Registro %1 recusado pelo serviço").arg(m_registroRecusado))};
        bool tratado = false;
        auto r = respostaDoModo(modo, tratado);
        if (tratado)
            return r;
        // A broken contract is 400 from ecotrace and 401 from grading, whichever rule was broken.
        if (!violacoes.isEmpty())
            return {ecotrace ? 400 : 401,
                    falha(QStringLiteral("Contrato violado: ") + violacoes.join(QStringLiteral("; ")))};
        if (!ecotrace) {
            // In this service "code" true means failure and false means success. These two modes
            // come after the violations, so a malformed request gets 401 instead, and under
            // ecotrace both names have no effect.
            if (modo == QLatin1String("grading-fail"))
                return {200, QByteArray("{\"code\":true,\"message\":\"Carcaça não classificada\"}")};
            if (modo == QLatin1String("no-data"))
                return {200, QByteArray("{\"code\":false,\"message\":\"\"}")};
            QJsonObject data{{QStringLiteral("gradingId"), gradingId},
                             {QStringLiteral("gradingName"), gradingName}};
            return {200, QJsonDocument(
                             QJsonObject{{QStringLiteral("code"), false}, {QStringLiteral("data"), data}})
                             .toJson(QJsonDocument::Compact)};
        }
        if (nome == QLatin1String("SolicitaCodigoBarras")) {
            const QUrlQuery q = request.query();
            // Most of the answer repeats the query, so a client can match it to its request. With
            // in_nr_sequencial=12 and in_nr_lado=1, cod_barra is "789121"; in_dt_abate=2024-05-01
            // comes back as "2024-05-01T00:00:00.000Z".
            QJsonObject msg{
                {QStringLiteral("cod_barra"),
                 QStringLiteral("789%1%2").arg(q.queryItemValue(QStringLiteral("in_nr_sequencial")),
                                               q.queryItemValue(QStringLiteral("in_nr_lado")))},
                {QStringLiteral("dt_abate"),
                 QString(q.queryItemValue(QStringLiteral("in_dt_abate")) + QStringLiteral("T00:00:00.000Z"))},
                {QStringLiteral("nr_sequencial"),
                 q.queryItemValue(QStringLiteral("in_nr_sequencial")).toInt()},
                {QStringLiteral("nr_lote_abate"), q.queryItemValue(QStringLiteral("in_nr_lote_abate"))},
                {QStringLiteral("tipo_selo"), QStringLiteral("UE")},
                {QStringLiteral("pesoVivo"), 480.5},
                {QStringLiteral("pesoPagadoria"), 130},
                {QStringLiteral("nr_lado"), q.queryItemValue(QStringLiteral("in_nr_lado")).toInt()}};
            // msg is the object above turned into JSON text inside a string, not a nested object,
            // so the client has to parse twice.
            const QJsonObject resposta{{QStringLiteral("success"), true},
                                       {QStringLiteral("msg"), QString::fromUtf8(QJsonDocument(msg).toJson(
                                                                   QJsonDocument::Compact))}};
            return {200, QJsonDocument(resposta).toJson(QJsonDocument::Compact)};
        }
        // The other ecotrace resources share a plain confirmation, for example "AtualizaPeso
        // recebido".
        return {200, QJsonDocument(
                         QJsonObject{{QStringLiteral("success"), true},
                                     {QStringLiteral("msg"), QString(nome + QStringLiteral(" recebido"))}})
                         .toJson(QJsonDocument::Compact)};
    }

    Modo m_modo;
    // Kept apart from m_modo so that it outlasts resets of the mode. It works only while above 0,
    // and each new mode line clears it first.
    int m_registroRecusado = 0;
    // The last line read from the file, not the mode in force, which may since have run out or
    // been replaced by a post.
    QString m_linhaControle;
    QTimer m_relogio;
    // Tokens issued and not yet used. A token is either here or in m_usados, never in both, and a
    // restart forgets the two sets.
    QSet<QString> m_tokens;
    QSet<QString> m_usados;
};

// Takes the word after the first occurrence of nome. If the option is absent or is the last word,
// the default is returned.
QString argumento(const QStringList& args, const QString& nome, const QString& padrao = {})
{
    const qsizetype i = args.indexOf(nome);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : padrao;
}

// A file that can't be read looks the same as an empty one, so callers must treat empty as
// failure: main stops for a certificate or key, while an empty password makes every login fail.
QByteArray lerArquivo(const QString& caminho)
{
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Checks the options, opens the port, binds the HTTP server, starts the control timer and writes
// the port file last. It exits with 2 for bad options or TLS files and with 1 when the port can't
// be opened.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Declared after app so that it is destroyed first: its timer and sockets must not outlive the
    // application object.
    Servico s;
    s.servico = argumento(args, QStringLiteral("--service"));
    s.usuario = argumento(args, QStringLiteral("--user"));
    const QString arquivoSenha = argumento(args, QStringLiteral("--password-file"));
    if ((s.servico != QLatin1String("ecotrace") && s.servico != QLatin1String("grading")) ||
        arquivoSenha.isEmpty()) {
        std::fprintf(
            stderr,
            "usage: %s --service ecotrace|grading --user EMAIL --password-file FILE [--port N] "
            "[--port-file FILE] [--control FILE] [--record FILE] [--cnpj DIGITS] "
            "[--tls-cert FILE --tls-key FILE] [--grading-id N] [--grading-name TEXT] [--grading-path PATH]\n",
            argv[0]);
        return 2;
    }
    // The password comes from a file, never from the command line.
    s.senha = QString::fromUtf8(lerArquivo(arquivoSenha)).trimmed();
    s.cnpj = argumento(args, QStringLiteral("--cnpj"));
    s.registro = argumento(args, QStringLiteral("--record"));
    s.controle = argumento(args, QStringLiteral("--control"));
    s.gradingId = argumento(args, QStringLiteral("--grading-id"), QStringLiteral("1")).toInt();
    s.gradingName = argumento(args, QStringLiteral("--grading-name"), s.gradingName);
    s.gradingPath = argumento(args, QStringLiteral("--grading-path"), s.gradingPath);
    bool ok = false;
    const uint porta = argumento(args, QStringLiteral("--port"), QStringLiteral("0")).toUInt(&ok);
    // ok is false for text such as "abc" or "-1". 70000 does convert, but the cast to quint16
    // below would turn it into 4464, hence the range test.
    if (!ok || porta > 65535) {
        std::fprintf(stderr, "kolma-service-sim: invalid --port\n");
        return 2;
    }
    s.porta = quint16(porta);

    const QString cert = argumento(args, QStringLiteral("--tls-cert"));
    if (!cert.isEmpty()) {
        const QList<QSslCertificate> certs = QSslCertificate::fromData(lerArquivo(cert), QSsl::Pem);
        // The key must be RSA in PEM form. A key of another kind, or a missing --tls-key, gives a
        // null key and ends the program below.
        const QSslKey chave(lerArquivo(argumento(args, QStringLiteral("--tls-key"))), QSsl::Rsa, QSsl::Pem);
        if (certs.isEmpty() || chave.isNull()) {
            std::fprintf(stderr, "kolma-service-sim: unreadable --tls-cert or --tls-key\n");
            return 2;
        }
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        // Only the first certificate in the file is presented; any others in it are not sent.
        config.setLocalCertificate(certs.first());
        config.setPrivateKey(chave);
        // Clients aren't asked for a certificate of their own.
        config.setPeerVerifyMode(QSslSocket::VerifyNone);
        auto* servidor = new QSslServer(&s);
        servidor->setSslConfiguration(config);
        s.tcp = servidor;
    } else {
        s.tcp = new QTcpServer(&s);
    }
    // Listening must come before bind, which expects a server that is already open. Binding once
    // is enough, since a later refuse closes and reopens this same server object.
    if (!s.escutar())
        return 1;
    s.bind(s.tcp);
    s.iniciarControle();

    const QString arquivoPorta = argumento(args, QStringLiteral("--port-file"));
    if (!arquivoPorta.isEmpty()) {
        // The number goes to a temporary file that is then renamed, so a program waiting for the
        // port file never reads it half written. By then the port is known, even if the control
        // file has just closed it.
        QFile f(arquivoPorta + QStringLiteral(".tmp"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(QByteArray::number(s.porta) + '\n');
            f.close();
            // QFile::rename doesn't replace an existing file, so one left by an earlier run has to
            // go first.
            QFile::remove(arquivoPorta);
            f.rename(arquivoPorta);
        }
    }
    return app.exec();
}
