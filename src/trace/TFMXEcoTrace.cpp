#include "trace/TFMXEcoTrace.h"

#include "data/AppError.h"
#include "data/CachedDataSet.h"
#include "data/Query.h"
#include "trace/DadosParaJSON.h"
#include "trace/JsonWriter.h"
#include "trace/MapeamentoDadosParaJSON.h"
#include "trace/RespostaServico.h"
#include "trace/TFMXAutenticacao.h"
#include "trace/TFMXRecursosAPI.h"

#include <QDateTime>
#include <QJsonObject>
#include <QRegularExpression>

namespace {
const QString kEcotrace = QStringLiteral("ECOTRACE");
const QString kServidorNaoLocalizado = QStringLiteral("Socket Error - Servidor não Localizado");

QString semFalhaDeSocket(const QString& mensagem)
{
    return mensagem.toUpper().contains(QLatin1String("SOCKET ERROR")) ? kServidorNaoLocalizado : mensagem;
}

bool statusDeSucesso(int status)
{
    return status >= 200 && status < 300;
}

// Statuses that say the service could not take anything now (as against refusing this request).
bool statusSemServico(int status)
{
    return status >= 500 || status == 429 || status == 408;
}

// The REST client's URL: base and resource joined by one "/".
QUrl urlRest(QString base, const QString& recurso)
{
    if (recurso.contains(QLatin1String("://")))
        return QUrl(recurso, QUrl::TolerantMode);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QString caminho = recurso;
    while (caminho.startsWith(QLatin1Char('/')))
        caminho.remove(0, 1);
    return QUrl(base + QLatin1Char('/') + caminho, QUrl::TolerantMode);
}
} // namespace

TFMXEcoTrace::TFMXEcoTrace(const QString& ABaseURL, int APorta)
{
    Q_UNUSED(ABaseURL);
    Q_UNUSED(APorta);
}

TFMXEcoTrace::~TFMXEcoTrace() = default;

void TFMXEcoTrace::setSQLConexao(Connection* conexao)
{
    if (conexao == FSQLConnection)
        return;
    FSQLConnection = conexao;
    FRecursoAPI.reset();
    if (conexao)
        FRecursoAPI = std::make_unique<TFMXRecursosAPI>(*conexao, kEcotrace, IdApiIntegracao);
}

Connection& TFMXEcoTrace::conexao() const
{
    if (!FSQLConnection)
        throw AppError(QStringLiteral("Conexão com o banco de dados não informada ao cliente ECOTRACE."));
    return *FSQLConnection;
}

TFMXRecursosAPI& TFMXEcoTrace::recursos() const
{
    conexao();
    return *FRecursoAPI;
}

void TFMXEcoTrace::guardarSenha(const QString& senha)
{
    if (!senha.isEmpty() && !FSenhas.contains(senha))
        FSenhas << senha;
}

void TFMXEcoTrace::guardarToken(const QString& token)
{
    // Tokens are long opaque values; a very short one could not be told from ordinary words.
    if (token.size() >= 8 && !FTokens.contains(token))
        FTokens << token;
}

QString TFMXEcoTrace::semSegredos(const QString& texto) const
{
    return semSegredos(texto, FSenhas, FTokens);
}

QString TFMXEcoTrace::semSegredos(QString texto, const QStringList& senhas, const QStringList& tokens)
{
    static const QRegularExpression usuarioDaUrl(QStringLiteral("(://)[^/@\\s\"'\\\\]+@"));
    texto.replace(usuarioDaUrl, QStringLiteral("\\1********@"));
    for (const QString& senha : senhas) {
        // The login body's member as written, then as a service quotes that body inside a JSON
        // text (each level escapes the one below).
        QString chave = QStringLiteral("\"password\"");
        QString valor = JsonWriter::quoted(senha);
        QString oculto = QStringLiteral("\"********\"");
        for (int nivel = 0; nivel < 3; ++nivel) {
            const QRegularExpression membro(QRegularExpression::escape(chave) + QStringLiteral("\\s*:\\s*") +
                                            QRegularExpression::escape(valor));
            // No backslash of these is followed by a digit: none reads as a capture.
            texto.replace(membro, chave + QLatin1Char(':') + oculto);
            chave = JsonWriter::quoted(chave).mid(1).chopped(1);
            valor = JsonWriter::quoted(valor).mid(1).chopped(1);
            oculto = JsonWriter::quoted(oculto).mid(1).chopped(1);
        }
    }
    for (const QString& token : tokens)
        texto.replace(token, QStringLiteral("********"));
    return texto;
}

QString TFMXEcoTrace::MontaJSONFalha(const QString& mensagem) const
{
    return RespostaServico::envelopeFalha(semSegredos(mensagem));
}

QString TFMXEcoTrace::RegistroParaJSON(const CachedDataSet* DataSet, const TMapeamento& Mapeamento,
                                       const QString& NotasFiscais, bool ComNotasFiscais)
{
    return DadosParaJSON::RegistroParaJSON(DataSet, Mapeamento, NotasFiscais, ComNotasFiscais);
}

QString TFMXEcoTrace::DataSetParaJSONArray(CachedDataSet* DataSet, const TMapeamento& Mapeamento)
{
    return DadosParaJSON::DataSetParaJSONArray(DataSet, Mapeamento);
}

// Request engine --------------------------------------------------------------------------------

QString TFMXEcoTrace::recursoDe(TIntegracao integracao)
{
    TFMXRecursosAPI& r = recursos();
    switch (integracao) {
    case TIntegracao::tiCorrelacionamento:
        return r.EnviaCorrelacionamentoAbate();
    case TIntegracao::tiClassificacaoAbate:
        return r.EnviaClassificacaoAbate();
    case TIntegracao::tiCodigoDeBarra:
        return r.SolicitaCodigoBarras();
    case TIntegracao::tiPesoResgate:
        return r.AtualizaPesoResgate();
    case TIntegracao::tiEscalaAbate:
        return r.EscalaAbate();
    case TIntegracao::tiCancelaPeso:
        return r.CancelaPeso();
    case TIntegracao::tiCancelaPesoMorto:
        return r.CancelaPesoMorto();
    case TIntegracao::tiAtualizaPeso:
        return r.AtualizaPeso();
    case TIntegracao::tiConsultaSequencialIA:
        return r.ConsultaSequencialIA();
    }
    return {};
}

bool TFMXEcoTrace::EnviaRecurso(TIntegracao integracao, const QString& token, const QString& payload)
{
    FIntegracao = integracao;
    FServico = recursoDe(integracao);
    if (integracao == TIntegracao::tiConsultaSequencialIA)
        return ExecutaREST(ModoToken::Bearer, "GET", payload, token);
    return ExecutaHTTP(ModoToken::XAccessToken, token, payload);
}

bool TFMXEcoTrace::ExecutaHTTP(ModoToken modo, const QString& token, const QString& payload)
{
    ClienteHttp::Cabecalhos cabecalhos{{"Cache-Control", "no-cache"}, {"Content-type", "application/json"}};
    if (modo == ModoToken::XAccessToken)
        cabecalhos.append(qMakePair(QByteArray("x-access-token"), QByteArray(token.toUtf8())));
    else
        cabecalhos.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + token.toUtf8())));
    const QByteArray corpo = payload.toUtf8();
    const bool get = FMetodo == "GET";
    const QUrl alvo(get ? FServico + QLatin1Char('?') + payload : FServico, QUrl::TolerantMode);
    const QUrl url = FUltimaUrl.resolved(alvo);

    QString texto;
    try {
        const ClienteHttp::Resposta resposta =
            FRestClient.executar(FMetodo, url, cabecalhos, get ? QByteArray() : corpo);
        FUltimaUrl = url;
        if (statusDeSucesso(resposta.status)) {
            FMSGRetorno = resposta.corpo;
            return true;
        }
        FSemResposta = statusSemServico(resposta.status);
        texto = RespostaServico::textoErroHttp(resposta.corpo);
    } catch (const AppError& e) {
        FUltimaUrl = url;
        FSemResposta = true;
        texto = semFalhaDeSocket(e.message());
    }
    if (FIntegracao == TIntegracao::tiEscalaAbate)
        texto = QStringLiteral("Não foi possível fechar a Escala de Abate porque houve falha na comunicação! "
                               "Por favor, contacte o Setor de TI!\r") +
                texto;
    throw AppError(semSegredos(texto));
}

bool TFMXEcoTrace::ExecutaREST(ModoToken modo, const QByteArray& metodo, const QString& payload,
                               const QString& token)
{
    const TFMXAutenticacao autenticacao(conexao(), CodigoEmpresaAutenticacao, kEcotrace, IdApiIntegracao);
    QString recurso = FServico;
    ClienteHttp::Cabecalhos cabecalhos;
    if (modo == ModoToken::XAccessToken)
        cabecalhos.append(qMakePair(QByteArray("x-access-token"), QByteArray(token.toUtf8())));
    else
        cabecalhos.append(qMakePair(QByteArray("Authorization"), QByteArray("Bearer " + token.toUtf8())));
    QByteArray corpo;
    if (metodo == "POST" || metodo == "PUT") {
        corpo = payload.toUtf8();
        cabecalhos.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    } else if (metodo == "GET") {
        recurso += QLatin1Char('?') + payload;
    }
    const ClienteHttp::Resposta resposta =
        FRestClient.executar(metodo, urlRest(autenticacao.BASEURL(), recurso), cabecalhos, corpo);
    if (resposta.status != 200)
        throw AppError(
            semSegredos(RespostaServico::textoFalhaRest(FServico, resposta.status, resposta.corpo)));
    FMSGRetorno = resposta.corpo;
    return true;
}

void TFMXEcoTrace::GravaLogIntegracao(const QString& enviado, const QString& resposta)
{
    if (resposta.trimmed().isEmpty() || !FSQLConnection)
        return;
    try {
        RespostaServico::LeituraLog leitura = RespostaServico::leituraLog(resposta);
        QString identificador = Identificador;
        if (FIntegracao == TIntegracao::tiCodigoDeBarra) {
            identificador = SeqCodBarras + BandaCodBarras + LoteCodBarras;
            if (leitura.executada)
                leitura.mensagem = QStringLiteral("Código Solicitado com Sucesso");
        }
        const int id = FRecursoAPI ? FRecursoAPI->ULTIMOIDINTEGRACAO() : 0;
        Query q(*FSQLConnection, QStringLiteral("SELECT kolma_mat.pkg_integracao_log_inserir_log_ecotrace("
                                                ":id_integracao_recurso, :datahora, :identificador, :chave, "
                                                ":situacao, :json_envio, :json_retorno, :mensagem_retorno)"));
        q.bind(QStringLiteral("id_integracao_recurso"), id);
        q.bind(QStringLiteral("datahora"),
               QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy  HH:mm:ss")));
        q.bind(QStringLiteral("identificador"), identificador);
        q.bind(QStringLiteral("chave"), id);
        q.bind(QStringLiteral("situacao"),
               leitura.executada ? QStringLiteral("Executada") : QStringLiteral("Falha na Execução"));
        q.bind(QStringLiteral("json_envio"), semSegredos(enviado));
        q.bind(QStringLiteral("json_retorno"), semSegredos(leitura.jsonRetorno));
        q.bind(QStringLiteral("mensagem_retorno"), semSegredos(leitura.mensagem));
        q.exec();
    } catch (...) {
        // The log never interrupts an operation.
    }
}

// Logins --------------------------------------------------------------------------------------

QByteArray TFMXEcoTrace::corpoLogin(bool comCnpj, const TFMXAutenticacao& autenticacao)
{
    guardarSenha(autenticacao.SENHA());
    JsonWriter w;
    w.beginObject();
    if (comCnpj) {
        w.key(u"cnpj");
        w.string(autenticacao.CNPJ());
    }
    w.key(u"email");
    w.string(autenticacao.EMAIL());
    w.key(u"password");
    w.string(autenticacao.SENHA());
    w.endObject();
    return w.text().toUtf8();
}

QString TFMXEcoTrace::AutenticacaoEcoTraceMETODO()
{
    const ClienteHttp::Cabecalhos cabecalhos{{"Cache-Control", "no-cache"},
                                             {"Content-Type", "application/json"}};
    // Always by name, whatever IdApiIntegracao holds.
    const TFMXAutenticacao autenticacao(conexao(), CodigoEmpresaAutenticacao, kEcotrace, 0);
    const QByteArray corpo = corpoLogin(true, autenticacao);
    const QUrl url(autenticacao.BASEURL() + QStringLiteral("/Ecotrace/Autenticacao"), QUrl::TolerantMode);
    QString resposta;
    bool respondeu = false;
    for (int tentativa = 0; tentativa < 3 && !respondeu; ++tentativa) {
        QString mensagem;
        try {
            FUltimaUrl = url;
            const ClienteHttp::Resposta r = FRestClient.executar("POST", url, cabecalhos, corpo);
            if (statusDeSucesso(r.status)) {
                resposta = r.corpo;
                respondeu = true;
                break;
            }
            mensagem =
                QStringLiteral("HTTP %1: %2").arg(r.status).arg(RespostaServico::textoErroHttp(r.corpo));
        } catch (const AppError& e) {
            mensagem = semFalhaDeSocket(e.message());
        }
        GravaLogIntegracao(
            QStringLiteral("Não foi possível autenticar o serviço. Verifique as credenciais cadastradas. "),
            QStringLiteral("{\"msg\": \"%1\", \"success\": false}")
                .arg(RespostaServico::textoJsonMinimo(semSegredos(mensagem))));
    }
    if (!respondeu || resposta.isEmpty())
        return {};
    QString token = RespostaServico::token(resposta);
    guardarToken(token);
    return token;
}

QString TFMXEcoTrace::AutenticacaoExceptionEcoTraceMETODO()
{
    const ClienteHttp::Cabecalhos cabecalhos{{"Cache-Control", "no-cache"},
                                             {"Content-Type", "application/json"}};
    const TFMXAutenticacao autenticacao(conexao(), CodigoEmpresaAutenticacao, kEcotrace, 0);
    const QByteArray corpo = corpoLogin(true, autenticacao);
    const QUrl url(autenticacao.BASEURL() + QStringLiteral("/Ecotrace/Autenticacao"), QUrl::TolerantMode);
    FUltimaUrl = url;
    ClienteHttp::Resposta r;
    try {
        r = FRestClient.executar("POST", url, cabecalhos, corpo);
    } catch (const AppError& e) {
        FSemResposta = true;
        throw AppError(semSegredos(QStringLiteral("Autenticação falhou: ") + semFalhaDeSocket(e.message())));
    }
    if (!statusDeSucesso(r.status)) {
        FSemResposta = statusSemServico(r.status);
        throw AppError(semSegredos(RespostaServico::textoErroAutenticacao(r.corpo)));
    }
    if (r.corpo.isEmpty())
        return {};
    // A login answer without its token is a service out of order, not a refusal.
    FSemResposta = true;
    QString token = RespostaServico::token(r.corpo);
    FSemResposta = false;
    guardarToken(token);
    return token;
}

QString TFMXEcoTrace::AutenticacaoExceptionEcoTraceMETODO_IA()
{
    const TFMXAutenticacao autenticacao(conexao(), CodigoEmpresaAutenticacao, kEcotrace, IdApiIntegracao);
    const QByteArray corpo = corpoLogin(false, autenticacao);
    ClienteHttp::Resposta r;
    try {
        r = FRestClient.executar("POST", urlRest(autenticacao.BASEURL(), QStringLiteral("/auth/get-token")),
                                 {{"Content-Type", "application/json"}}, corpo);
    } catch (const AppError& e) {
        throw AppError(semSegredos(e.message()));
    }
    if (r.status != 200)
        throw AppError(semSegredos(RespostaServico::textoFalhaAutenticacaoIA(r.status, r.corpo)));
    QString token = RespostaServico::token(r.corpo);
    guardarToken(token);
    return token;
}

// Operations ----------------------------------------------------------------------------------

bool TFMXEcoTrace::tentativas(TIntegracao integracao, const QString& payload, bool repassarTerceiraFalha)
{
    const bool ia = integracao == TIntegracao::tiConsultaSequencialIA;
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        try {
            const QString token =
                ia ? AutenticacaoExceptionEcoTraceMETODO_IA() : AutenticacaoExceptionEcoTraceMETODO();
            EnviaRecurso(integracao, token, payload);
            GravaLogIntegracao(payload, FMSGRetorno);
            return true;
        } catch (const AppError& e) {
            FIntegracao = integracao;
            GravaLogIntegracao(payload, MontaJSONFalha(e.message()));
            if (repassarTerceiraFalha && tentativa == 2)
                throw AppError(semSegredos(e.message()));
        }
    }
    return false;
}

TFMXEcoTrace::ResultadoEnvio TFMXEcoTrace::EnviaCorpoMETODO(TIntegracao integracao, const QString& payload)
{
    using Tipo = ResultadoEnvio::Tipo;
    FMetodo = "POST";
    ResultadoEnvio ultimo{Tipo::SemResposta, {}};
    for (int tentativa = 0; tentativa < 3; ++tentativa) {
        // Anything failing before the network (a resource not registered) is a refusal.
        FSemResposta = false;
        try {
            const QString token = AutenticacaoExceptionEcoTraceMETODO();
            EnviaRecurso(integracao, token, payload);
            GravaLogIntegracao(payload, FMSGRetorno);
            QJsonObject objeto;
            if (!RespostaServico::lerObjeto(FMSGRetorno, objeto)) {
                ultimo = {Tipo::SemResposta,
                          semSegredos(QStringLiteral("Resposta do serviço fora do formato JSON: ") +
                                      FMSGRetorno.left(200))};
                continue;
            }
            const RespostaServico::LeituraLog leitura = RespostaServico::leituraLog(FMSGRetorno);
            if (leitura.executada)
                return {};
            // The service answered and refused it: asking again at once would get the same.
            return {Tipo::Recusado, semSegredos(leitura.mensagem)};
        } catch (const AppError& e) {
            FIntegracao = integracao;
            GravaLogIntegracao(payload, MontaJSONFalha(e.message()));
            ultimo = {FSemResposta ? Tipo::SemResposta : Tipo::Recusado, semSegredos(e.message())};
        }
    }
    return ultimo;
}

bool TFMXEcoTrace::EnviaClassificaoAbateEcotraceMETODO(CachedDataSet* ADataSet)
{
    recursos().EnviaClassificacaoAbate();
    FMetodo = "POST";
    if (!ADataSet)
        return false;
    bool aceito = false;
    // From the current row on; every row gets its own three attempts.
    while (ADataSet->isActive() && !ADataSet->eof() && !ADataSet->isEmpty()) {
        const QString payload =
            RegistroParaJSON(ADataSet, MapeamentoDadosParaJSON::MapeamentoClassificacaoAbate());
        if (tentativas(TIntegracao::tiClassificacaoAbate, payload))
            aceito = true;
        ADataSet->next();
    }
    return aceito;
}

bool TFMXEcoTrace::atualizaPeso(TIntegracao integracao, CachedDataSet* dataSet, const QString& rotina)
{
    const bool resgate = integracao == TIntegracao::tiPesoResgate;
    FIntegracao = integracao;
    resgate ? recursos().AtualizaPesoResgate() : recursos().AtualizaPeso();
    FMetodo = "POST";
    const QString payload =
        RegistroParaJSON(dataSet, resgate ? MapeamentoDadosParaJSON::MapeamentoPesoResgate()
                                          : MapeamentoDadosParaJSON::MapeamentoAtualizaPeso());
    if (payload.isEmpty()) {
        GravaLogIntegracao(QStringLiteral("Problema com a geração do JSON em ") + rotina,
                           QStringLiteral("{\"msg\":\"Não foi possível gerar o JSON em ") + rotina +
                               QStringLiteral(".\",\"success\":false}"));
        return false;
    }
    return tentativas(integracao, payload);
}

bool TFMXEcoTrace::AtualizaPesoResgateEcotraceMETODO(CachedDataSet* ADataSet)
{
    return atualizaPeso(TIntegracao::tiPesoResgate, ADataSet, QStringLiteral("AtualizaPesoResgateMETODO"));
}

bool TFMXEcoTrace::AtualizaPesoEcotraceMETODO(CachedDataSet* ADataSet)
{
    return atualizaPeso(TIntegracao::tiAtualizaPeso, ADataSet, QStringLiteral("AtualizaPesoEcotraceMETODO"));
}

bool TFMXEcoTrace::CancelaPesoEcotraceMETODO(CachedDataSet* ADataSet)
{
    recursos().CancelaPeso();
    FMetodo = "POST";
    if (!ADataSet)
        throw AppError(QStringLiteral("CancelaPesoEcotraceMETODO: conjunto de dados não informado."));
    ADataSet->setRecNo(ADataSet->recordCount() - 1);
    const QString payload = RegistroParaJSON(ADataSet, MapeamentoDadosParaJSON::MapeamentoCancelaPeso());
    return tentativas(TIntegracao::tiCancelaPeso, payload);
}

bool TFMXEcoTrace::CancelaPesoMortoEcotraceMETODO()
{
    recursos().CancelaPesoMorto();
    FMetodo = "POST";
    const QString token = AutenticacaoEcoTraceMETODO();
    if (!token.isEmpty()) {
        // Passed on to the caller, logged neither way.
        EnviaRecurso(TIntegracao::tiCancelaPesoMorto, token, QString());
    } else {
        FIntegracao = TIntegracao::tiCancelaPesoMorto;
        GravaLogIntegracao(QStringLiteral("Problema com a geração do Token"), FMSGRetorno);
    }
    return true;
}

bool TFMXEcoTrace::EnviaCorrelacionamentoAbateEcotraceMETODO(CachedDataSet* ADataSet)
{
    const QString semJson =
        QStringLiteral("Problema com a geração do JSON em EnviaCorrelacionamentoAbateMETODO");
    FIntegracao = TIntegracao::tiCorrelacionamento;
    QString payload;
    try {
        recursos().EnviaCorrelacionamentoAbate();
        FMetodo = "POST";
        payload = RegistroParaJSON(ADataSet, MapeamentoDadosParaJSON::MapeamentoCorrelacionamento());
    } catch (const AppError& e) {
        GravaLogIntegracao(semJson, QStringLiteral("{\"msg\":\"") +
                                        RespostaServico::textoJsonMinimo(semSegredos(e.message())) +
                                        QStringLiteral("\",\"success\":\"false\"}"));
        return false;
    }
    if (payload.isEmpty()) {
        GravaLogIntegracao(semJson,
                           QStringLiteral("{\"msg\":\"Não foi possível gerar o JSON em "
                                          "EnviaCorrelacionamentoAbateMETODO.\",\"success\":\"false\"}"));
        return false;
    }
    return tentativas(TIntegracao::tiCorrelacionamento, payload, true);
}

void TFMXEcoTrace::gravaCodigoBarrasCarcaca(const QString& resposta, const QVariant& idCarcacaPesagem)
{
    const RespostaServico::CodigoBarras c = RespostaServico::codigoBarras(resposta);
    Query q(conexao(), QStringLiteral("INSERT INTO KOLMA_PEC.CARCACA_PESAGEM_ECOTRACE (ID_CARCACA_PESAGEM, "
                                      "CODIGO_BARRA, DATA_ABATE, SEQUENCIAL, NUMERO_LOTE_ABATE, TIPO_SELO, "
                                      "PESO_VIVO, PESO_CARCACA, PESO_PAGADORIA, NUMERO_LADO) VALUES "
                                      "(:ID_CARCACA_PESAGEM, :CODIGO_BARRA, :DATA_ABATE, :SEQUENCIAL, "
                                      ":NUMERO_LOTE_ABATE, :TIPO_SELO, :PESO_VIVO, :PESO_CARCACA, "
                                      ":PESO_PAGADORIA, :NUMERO_LADO)"));
    q.bind(QStringLiteral("ID_CARCACA_PESAGEM"),
           idCarcacaPesagem.isNull() ? QVariant() : QVariant(idCarcacaPesagem.toLongLong()));
    q.bind(QStringLiteral("CODIGO_BARRA"), c.codigoBarra);
    q.bind(QStringLiteral("DATA_ABATE"), c.dataAbate);
    q.bind(QStringLiteral("SEQUENCIAL"), c.sequencial);
    q.bind(QStringLiteral("NUMERO_LOTE_ABATE"), c.numeroLoteAbate);
    q.bind(QStringLiteral("TIPO_SELO"), c.tipoSelo);
    q.bind(QStringLiteral("PESO_VIVO"), c.pesoVivo);
    q.bind(QStringLiteral("PESO_CARCACA"), c.pesoCarcaca);
    q.bind(QStringLiteral("PESO_PAGADORIA"), c.pesoPagadoria);
    q.bind(QStringLiteral("NUMERO_LADO"), c.numeroLado);
    q.exec();
}

bool TFMXEcoTrace::SolicitaCodigoBarrasEcotraceMETODO(CachedDataSet* ADataSet)
{
    if (!ADataSet)
        throw AppError(
            QStringLiteral("SolicitaCodigoBarrasEcotraceMETODO: conjunto de dados não informado."));
    bool algum = false;
    FIntegracao = TIntegracao::tiCodigoDeBarra;
    try {
        ADataSet->first();
        while (!ADataSet->eof()) {
            const QString objeto =
                RegistroParaJSON(ADataSet, MapeamentoDadosParaJSON::MapeamentoCodigoBarras());
            const RespostaServico::ParametrosCodigoBarras p = RespostaServico::parametrosCodigoBarras(objeto);
            SeqCodBarras = p.seq;
            LoteCodBarras = p.lote;
            BandaCodBarras = p.banda;
            recursos().SolicitaCodigoBarras();
            for (int tentativa = 0; tentativa < 3; ++tentativa) {
                QString enviado = p.consulta;
                try {
                    const QString token = AutenticacaoExceptionEcoTraceMETODO();
                    FMetodo = "GET";
                    EnviaRecurso(TIntegracao::tiCodigoDeBarra, token, p.consulta);
                    // A failure from here on came after the answer: the log shows the answer.
                    enviado = FMSGRetorno;
                    gravaCodigoBarrasCarcaca(FMSGRetorno,
                                             ADataSet->hasField(QStringLiteral("ID_CARCACA_PESAGEM"))
                                                 ? ADataSet->value(QStringLiteral("ID_CARCACA_PESAGEM"))
                                                 : QVariant());
                    GravaLogIntegracao(p.consulta, FMSGRetorno);
                    algum = true;
                    break;
                } catch (const AppError& e) {
                    FIntegracao = TIntegracao::tiCodigoDeBarra;
                    GravaLogIntegracao(enviado, MontaJSONFalha(e.message()));
                }
            }
            ADataSet->next();
        }
    } catch (const AppError& e) {
        GravaLogIntegracao(
            QStringLiteral("Ocorreu uma exceção na rotina de \"SolicitaCodigoBarrasEcotraceMETODO\". "),
            MontaJSONFalha(e.message()));
    }
    return algum;
}

bool TFMXEcoTrace::EscalaAbateEcotraceMETODO(CachedDataSet* ADataSet, CachedDataSet* ANotaFiscalDS)
{
    FIntegracao = TIntegracao::tiEscalaAbate;
    recursos().EscalaAbate();
    if (!ADataSet)
        throw AppError(QStringLiteral("EscalaAbateEcotraceMETODO: conjunto de dados não informado."));
    QString s;
    ADataSet->first();
    while (!ADataSet->eof()) {
        if (!s.isEmpty())
            s += QLatin1Char(',');
        const QString notas =
            DataSetParaJSONArray(ANotaFiscalDS, MapeamentoDadosParaJSON::MapeamentoNotaFiscal());
        s += RegistroParaJSON(ADataSet, MapeamentoDadosParaJSON::MapeamentoEscalaAbate(), notas, true);
        ADataSet->next();
    }
    if (s.isEmpty()) {
        GravaLogIntegracao(
            QStringLiteral("Problema com a geração do JSON em EscalaAbateEcotraceMETODO"),
            QStringLiteral("{\"msg\":\"Não foi possível gerar o JSON em EscalaAbateEcotraceMETODO.\","
                           "\"success\":false}"));
        return false;
    }
    // The schedule goes with blanks, punctuation and accented letters as plain characters.
    s = QLatin1Char('[') + RespostaServico::semEscapesUnicode(s) + QLatin1Char(']');
    FMetodo = "POST";
    return tentativas(TIntegracao::tiEscalaAbate, s);
}

bool TFMXEcoTrace::ConsultaSequencialMETODO_IA(const QDate& ADataAbate, const QString& ASequencia, int ABanda,
                                               QString& ARetorno)
{
    recursos().ConsultaSequencialIA();
    ARetorno.clear();
    const QString consulta = QStringLiteral("sequenceNr=") + ASequencia + QStringLiteral("&sideNr=") +
                             QString::number(ABanda) + QStringLiteral("&slaughterDt=") +
                             ADataAbate.toString(QStringLiteral("yyyy-MM-dd"));
    if (!tentativas(TIntegracao::tiConsultaSequencialIA, consulta))
        return false;
    ARetorno = FMSGRetorno;
    return true;
}
