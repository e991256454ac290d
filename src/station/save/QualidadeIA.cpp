/*
 * Builds the question for the automatic carcass grading from the station's state and applies the
 * answer to the station's quality list. pergunta comes first, a Consulta makes the call, and its
 * text goes to aplicaResposta. An empty optional means nothing to ask in the first, but success in
 * the second, where a value is the message to show.
 */
#include "station/save/QualidadeIA.h"

#include "data/AppError.h"
#include "station/workstation/EstacaoClassificacao.h"
#include "trace/RespostaServico.h"

namespace {
const QString kIdQualidadeCarcaca = QStringLiteral("ID_QUALIDADE_CARCACA");

// Ends with the integration's description; callers append the error itself.
QString inicioFalha(const ParametrosClassificacao& p)
{
    return QStringLiteral("Atenção! Falha ao obter a Qualidade Automática! Verifique a integração ") +
           p.valor(QStringLiteral("ID_API_CLASS_AUTO_CARCACA")).toString() + QStringLiteral(" - ") +
           p.valor(QStringLiteral("DESC_API_CLASS_AUTO_CARCACA")).toString();
}

QString naoLocalizada(const QString& id, const QString& descricao)
{
    return QStringLiteral("Atenção! Qualidade da carcaça não localizada! ") + id + QStringLiteral(" - ") +
           descricao;
}
} // namespace

QString QualidadeIA::mensagemApiNaoInformada()
{
    return QStringLiteral("Atenção! Api Classificação Automatizada 2.0 não informada nos Parâmetros de "
                          "Matéria-Prima - Aba Abate - Rastreabilidade - Ponto de Controle");
}

std::optional<QualidadeIA::Pergunta> QualidadeIA::pergunta(const EstacaoClassificacao& e)
{
    const int idApi = e.Q_Parametros.inteiro(QStringLiteral("ID_API_CLASS_AUTO_CARCACA"));
    if (idApi == 0)
        return std::nullopt;
    Pergunta p;
    p.empresa = e.empresa();
    p.idApi = idApi;
    p.dataAbate = e.dataAbate();
    p.sequencia = e.vSequencia;
    // Half A is side 1; half B and the whole carcass side 2.
    p.banda = e.vBanda == QLatin1String("A") ? 1 : 2;
    return p;
}

std::optional<QString> QualidadeIA::aplicaResposta(EstacaoClassificacao& e, const QString& resposta)
{
    ParametrosClassificacao& p = e.Q_Parametros;
    ListaDados& qualidades = e.listas.Q_Qualidade;
    if (resposta.isEmpty()) {
        // An empty answer falls back on the configured default quality, and becomes a failure only
        // when that default is null.
        const QVariant padrao = p.valor(QStringLiteral("ID_QUALIDADE_CARCACA_IA"));
        if (padrao.isNull())
            return inicioFalha(p) + QStringLiteral("Erro: Retorno vazio.");
        // The list is opened only once there is an id to look up, so the failure returns before
        // this point leave it untouched.
        if (!qualidades.ativa())
            e.listas.abrirQualidade();
        if (!qualidades.localizar(kIdQualidadeCarcaca, padrao))
            return naoLocalizada(padrao.toString(),
                                 p.valor(QStringLiteral("DESCR_QUAL_PADRAO_CARCACA")).toString());
        return std::nullopt;
    }
    // The one reader of the grading answer (the tests and the fuzzer drive it too). An answer the
    // station cannot read is told as the service's failure, with the reader's text.
    RespostaServico::QualidadeIA lida;
    try {
        // Only an AppError turns into a message here; another exception type would pass on to the
        // caller.
        lida = RespostaServico::qualidadeIA(resposta);
    } catch (const AppError& falha) {
        return inicioFalha(p) + QStringLiteral(" Erro: ") + falha.message();
    }
    // falha and semData are both ruled out before gradingId is used, so an answer without a grade
    // never reaches the lookup.
    if (lida.falha)
        return inicioFalha(p) + QStringLiteral(" Erro: ") + lida.mensagem;
    if (lida.semData)
        return inicioFalha(p) + QStringLiteral("Erro: Bloco Data não encontrado.");
    const qint64 gradingId = lida.gradingId;
    const QString& gradingName = lida.gradingName;
    if (!qualidades.ativa())
        e.listas.abrirQualidade();
    // The service's grade is matched on ID_CLASSIFICACAO, unlike the default quality, which is
    // matched on ID_QUALIDADE_CARCACA. The two ids are not interchangeable.
    if (!qualidades.localizar(QStringLiteral("ID_CLASSIFICACAO"), gradingId))
        return naoLocalizada(QString::number(gradingId), gradingName);
    return std::nullopt;
}
