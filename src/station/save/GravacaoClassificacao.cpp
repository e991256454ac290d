#include "station/save/GravacaoClassificacao.h"

#include "data/Connection.h"
#include "data/Query.h"
#include "data/Rotinas7.h"
#include "platform/Log.h"
#include "station/input/IdentificationText.h"
#include "station/save/RegrasGravacao.h"
#include "station/save/VinculoPesagem.h"
#include "station/workstation/EstacaoClassificacao.h"
#include "station/workstation/StationUi.h"

#include <QElapsedTimer>

namespace {
const QString kIdRegistroAbate = QStringLiteral("ID_REGISTRO_ABATE");
const QString kDescricao = QStringLiteral("DESCRICAO");

bool vazio(const QVariant& v)
{
    return v.isNull() || v.toString().trimmed().isEmpty();
}

int numero(const QVariant& v)
{
    return v.isNull() ? 0 : v.toInt();
}

// An identifier looked up by the text shown: ConsultaValor's lookup.
struct Resolucao {
    QString tabela;
    QString coluna;
    QString comparada;
    QVariant valor;
    QString condicao;
};

// Every lookup in one round trip, each as ConsultaValor reads it (the first row); null where
// nothing is shown or nothing matches. Tables, columns and conditions are constants; the texts are
// bound.
QList<QVariant> resolver(Connection& c, const QList<Resolucao>& resolucoes)
{
    QString sql = QStringLiteral("SELECT ");
    for (qsizetype i = 0; i < resolucoes.size(); ++i) {
        const Resolucao& r = resolucoes.at(i);
        if (i > 0)
            sql += QStringLiteral(",\n       ");
        sql += QStringLiteral("(SELECT ") + r.coluna + QStringLiteral(" FROM ") + r.tabela +
               QStringLiteral(" WHERE ") + r.comparada + QStringLiteral(" = :V") + QString::number(i);
        if (!r.condicao.isEmpty())
            sql += QStringLiteral(" AND (") + r.condicao + QLatin1Char(')');
        sql += QStringLiteral(" LIMIT 1) V") + QString::number(i);
    }
    Query q(c, sql);
    for (qsizetype i = 0; i < resolucoes.size(); ++i) {
        const QVariant& valor = resolucoes.at(i).valor;
        q.bind(QStringLiteral("V") + QString::number(i), vazio(valor) ? QVariant() : valor);
    }
    q.exec();
    QList<QVariant> ids;
    const bool linha = q.next();
    for (qsizetype i = 0; i < resolucoes.size(); ++i) {
        const QVariant achado = linha ? q.value(int(i)) : QVariant();
        ids << (vazio(resolucoes.at(i).valor) || vazio(achado) ? QVariant() : QVariant(achado.toInt()));
    }
    return ids;
}
} // namespace

GravacaoClassificacao::GravacaoClassificacao(EstacaoClassificacao& estacao, StationUi& ui, TelaGravacao& tela)
    : e(estacao), m_ui(ui), m_tela(tela)
{
    CachedDataSet& cds = e.registro.cds_Registro();
    cds.beforePost = [this](CachedDataSet& d) { validaRegistro(d); };
    cds.afterPost = [this](CachedDataSet& d) { aposPost(d); };
    cds.afterApplyUpdates = [this](CachedDataSet& d) { aposAplicar(d); };
    cds.onReconcileError = [this](CachedDataSet& d, const DbError& erro, CachedDataSet::UpdateKind) {
        return erroReconciliacao(d, erro);
    };
    e.ClassificacaoAutomatica = [this] { ClassificacaoAutomatica(); };
    e.LimparOcorrenciasPendentes = [this] { ocorrencias.limpar(); };
}

GravacaoClassificacao::~GravacaoClassificacao()
{
    CachedDataSet& cds = e.registro.cds_Registro();
    cds.beforePost = nullptr;
    cds.afterPost = nullptr;
    cds.afterApplyUpdates = nullptr;
    cds.onReconcileError = nullptr;
    e.ClassificacaoAutomatica = nullptr;
    e.LimparOcorrenciasPendentes = nullptr;
}

QString GravacaoClassificacao::mensagemClassificadaPorOutraEstacao()
{
    return QStringLiteral(
        "Atenção! Esta banda já foi classificada por outra estação. Nada foi gravado para ela.");
}

QString GravacaoClassificacao::mensagemRegistroExcluido()
{
    return QStringLiteral("Atenção! Este registro de abate não existe mais. Nada foi gravado.");
}

QString GravacaoClassificacao::mensagemConexaoPerdida()
{
    return DbError::connectionLostText() + QStringLiteral(" Nada foi gravado; leia a etiqueta novamente.");
}

QString GravacaoClassificacao::mensagemConexaoPerdidaNaConfirmacao()
{
    return DbError::connectionLostText() +
           QStringLiteral(
               " Não foi possível confirmar a gravação; verifique se a banda foi classificada antes de "
               "ler a etiqueta novamente.");
}

QString GravacaoClassificacao::mensagemEsperaEsgotada()
{
    return QStringLiteral("Atenção! Outra estação está gravando as mesmas carcaças. Nada foi gravado: leia a "
                          "etiqueta novamente.");
}

QString GravacaoClassificacao::mensagemRegistroEmUso()
{
    return QStringLiteral(
        "Atenção! O registro está sendo gravado por outra estação. Leia a etiqueta novamente.");
}

// --- The save ---------------------------------------------------------------------------------

void GravacaoClassificacao::B_GravaClick()
{
    QElapsedTimer tempo;
    tempo.start();
    e.vErro = false;
    m_recusadoPorOutraEstacao = false;
    m_atualizarListas = false;
    m_recusa = nullptr;
    e.progresso.adiarAtualizacao();
    try {
        if (!leituras())
            return;
    } catch (const SilentAbort&) {
        // The automatic grading of the save's own lookup told its failure and stopped the save.
        return;
    } catch (const AppError& erro) {
        // A reading that failed (no number, no database) stops like a refused check.
        m_tela.alerta(textoFalha(erro), 12);
        return;
    }

    // Inside the transaction only the chamber destination check's questions wait for the
    // operator; refusals and failures are shown once it has ended.
    QString falha;
    Connection& c = e.conexao();
    CachedDataSet& cds = e.registro.cds_Registro();
    try {
        // The row lock's bounded wait.
        c.beginTransaction(QStringLiteral("SET LOCAL lock_timeout = '10s'"));
        travaRegistro();
        ValidaSequenciaBandas();
        e.vConfirmaTransacao = true;
        cds.post();
    } catch (const AppError& erro) {
        e.vConfirmaTransacao = false;
        falha = textoFalha(erro);
    }
    if (e.vConfirmaTransacao)
        falha = confirmar();

    if (e.vConfirmaTransacao) {
        if (enviaRastreabilidade && !m_recusadoPorOutraEstacao) {
            // A configuration or data failure of the hand-off: the save stands, the rest of the
            // sequence (chamber panel, labels, reset) does not run.
            try {
                enviaRastreabilidade();
            } catch (const AppError& erro) {
                m_tela.alerta(erro.message(), 12);
                return;
            }
        }
        if (!m_tela.textoEndereco().isEmpty() && atualizaPainelCamara)
            atualizaPainelCamara();
        const ParametrosClassificacao& p = e.Q_Parametros;
        if (!e.vErro &&
            (p.modoClassificacaoFinal() != 0 ||
             p.inteiro(QStringLiteral("LOCAL_IMP_ETQ_RASTREABILIDADE")) == 0) &&
            imprimeEtiquetas) {
            try {
                imprimeEtiquetas(e.vBanda, e.vCracha);
            } catch (const AppError& erro) {
                m_tela.alerta(erro.message(), 12);
            }
        }
        qCInfo(lcStation).noquote() << "gravado: crachá" << e.vCracha << "banda" << e.vBanda << "endereço"
                                    << (m_tela.textoEndereco().isEmpty() ? QStringLiteral("-")
                                                                         : m_tela.textoEndereco())
                                    << "etiquetas" << (resumoEtiquetas ? resumoEtiquetas() : QString())
                                    << "em" << tempo.elapsed() << "ms";
        if (m_tela.painelOcorrenciasVisivel())
            ocorrencias.limpar();
        // Read-only work the transaction did not need: after the labels, which the line waits for.
        atualizarListas();
    } else {
        cancelar();
        if (m_recusa)
            m_recusa();
        if (reabrePainelCamara)
            reabrePainelCamara();
        if (!falha.isEmpty())
            m_tela.alerta(falha, 12);
    }
    m_tela.resetarTela();
}

// What the post left to apply, then the chamber, locked last and only for the moment of the
// commit. Returns the failure's text (empty when the save stood).
QString GravacaoClassificacao::confirmar()
{
    Connection& c = e.conexao();
    bool confirmando = false;
    try {
        e.registro.cds_Registro().applyUpdates(c);
        // The transaction this save began must still be there: one that ended on its own took
        // the save's work with it.
        if (!c.inTransaction())
            throw DbError(DbError::connectionLostText(), DbError::Kind::Connection);
        if (reservaCamara && !m_recusadoPorOutraEstacao && !e.vErro) {
            if (Recusa recusa = reservaCamara()) {
                m_recusa = std::move(recusa);
                e.vConfirmaTransacao = false;
                return SilentAbort().message();
            }
        }
        // What must follow the commit is written by it: a rolled-back save leaves none. A plain
        // insert, after the record and the chamber: it waits on no other station.
        if (registraEnvio && !m_recusadoPorOutraEstacao)
            registraEnvio();
        confirmando = true;
        c.commit();
    } catch (const AppError& erro) {
        e.vConfirmaTransacao = false;
        const auto* db = dynamic_cast<const DbError*>(&erro);
        return confirmando && db && db->isConnectionLost() ? mensagemConexaoPerdidaNaConfirmacao()
                                                           : textoFalha(erro);
    }
    return {};
}

void GravacaoClassificacao::recusar(Recusa mostrar)
{
    m_recusa = std::move(mostrar);
    throw SilentAbort();
}

void GravacaoClassificacao::atualizarListas()
{
    if (!m_atualizarListas)
        return;
    m_atualizarListas = false;
    e.progresso.atualizarAposGravacao();
}

QString GravacaoClassificacao::textoFalha(const AppError& erro)
{
    const auto* db = dynamic_cast<const DbError*>(&erro);
    if (db && db->isConnectionLost())
        return mensagemConexaoPerdida();
    if (db && db->isLockConflict())
        return mensagemEsperaEsgotada();
    return erro.message();
}

void GravacaoClassificacao::cancelar()
{
    CachedDataSet& cds = e.registro.cds_Registro();
    if (cds.isActive()) {
        cds.cancelUpdates();
        Q_EMIT e.registro.mudou();
    }
    e.conexao().rollback();
}

// --- Reading checks -----------------------------------------------------------------------------

bool GravacaoClassificacao::leituras()
{
    Connection& c = e.conexao();
    const ParametrosClassificacao& p = e.Q_Parametros;
    CachedDataSet& cds = e.registro.cds_Registro();
    const QString textoCracha = m_tela.textoCracha();
    const QString texto = IdentificationText::trimmed(textoCracha);
    const IdentificationText::Format formato = IdentificationText::format(p.metodoIdentificaAnimalAbate());

    // 1. An empty field saves only an unclassified record already in hand.
    if (texto.isEmpty() &&
        !(e.registro.temLinha() && numero(e.registro.valor(QStringLiteral("CLASSIFICADO"))) == 0))
        return false;

    // 2. Band.
    const IdentificationText::Fields campos = IdentificationText::read(texto, formato, e.dataAbate());
    e.vBanda = campos.banda;

    const QString lote = e.registro.valor(QStringLiteral("ID_LOTE_ABATE")).toString();
    const QString idRegistro = e.registro.valor(kIdRegistroAbate).toString();
    // 3, 4. Per-half plants need the band letter; whole-carcass plants take none.
    if (p.utilizaDesclassificacaoBanda() && e.vBanda == QLatin1String("AB")) {
        GravaLogAuditoria(c, textoCracha, lote, idRegistro);
        m_ui.avisoFixo(
            QStringLiteral(
                "É necessário que a ultima posição(13) do código de barras seja A ou B da banda! "),
            12);
        m_tela.focarCracha();
        return false;
    }
    if (!p.utilizaDesclassificacaoBanda() && e.vBanda != QLatin1String("AB")) {
        GravaLogAuditoria(c, textoCracha, lote, idRegistro);
        m_ui.avisoFixo(QStringLiteral("Código de Barras Inválido!"));
        m_tela.focarCracha();
        return false;
    }

    // 5. The save's own lookup when no record is in editing.
    if (cds.state() != CachedDataSet::State::Edit) {
        const QString chave = IdentificationText::lookupKey(campos.badge, formato);
        if (!e.AbreRegistroAbate(chave, e.vBanda)) {
            m_ui.aviso(QStringLiteral("Crachá inexistente ou Já foi Lido ! "));
            m_tela.focarCracha();
            m_tela.limparCracha();
            return false;
        }
        e.registro.editar();
    }

    // 6. Audit entry.
    GravaLogAuditoria(c, textoCracha, e.registro.valor(QStringLiteral("ID_LOTE_ABATE")).toString(),
                      e.registro.valor(kIdRegistroAbate).toString());

    // 7, 8. Badge and label date.
    e.vCracha = campos.badge;
    switch (IdentificationText::checkLabelDate(campos.labelDate, e.dataAbate())) {
    case IdentificationText::DateCheck::Invalid:
        m_tela.alerta(QStringLiteral("Data inválida"), 18);
        return false;
    case IdentificationText::DateCheck::OtherDay:
        m_ui.aviso(QStringLiteral("Data Etiqueta Inválida :") + campos.labelDate);
        m_tela.limparCracha();
        m_tela.focarCracha();
        return false;
    case IdentificationText::DateCheck::Ok:
        break;
    }

    // 9. The automatic classification of the half must be there.
    if (p.utilizaClassAutoCarcaca() == 1) {
        if (e.vBanda != QLatin1String("B") &&
            numero(e.registro.valor(QStringLiteral("ID_CLASSIFICACAO_AUTO"))) == 0) {
            m_ui.avisoFixo(QStringLiteral("Classificação automática da banda A não informada !"), 15);
            return false;
        }
        if (e.vBanda == QLatin1String("B") &&
            numero(e.registro.valor(QStringLiteral("ID_CLASSIFICACAO_AUTO_B"))) == 0) {
            m_ui.avisoFixo(QStringLiteral("Classificação automática da banda B não informada !"), 15);
            return false;
        }
    }

    // 10. Inspection-station flags.
    if (!e.FVerificaTerminalDIF)
        cds.setValue(QStringLiteral("CLASSIFICADO_DIF"), 0);
    else if (e.vBanda == QLatin1String("B"))
        cds.setValue(QStringLiteral("CLASSIFICADO_DIF_BANDA_B"), 1);
    else
        cds.setValue(QStringLiteral("CLASSIFICADO_DIF"), 1);

    // 11. Address checks.
    if (validaEnderecos && !validaEnderecos())
        return false;

    // 12. The species the first half stored.
    if (e.InformaGenero() && p.confirmarGeneroClasFinal() == 1) {
        const std::optional<QString> recusa = RegrasGravacao::ValidaAlteracaoEspecie(
            c, e.listas.Q_Especie.valor(QStringLiteral("ID_ESPECIE_GADO")),
            e.registro.valor(kIdRegistroAbate));
        if (recusa) {
            m_ui.aviso(*recusa, 12);
            e.vConfirmaTransacao = false;
            return false;
        }
    }
    return true;
}

// --- Inside the transaction ---------------------------------------------------------------------

void GravacaoClassificacao::travaRegistro()
{
    // Two stations reading the same half: the row lock orders them, and the second sees the
    // flags the first committed.
    Connection& c = e.conexao();
    Query trava(c, QStringLiteral("SELECT COALESCE(R.CLASSIFICADO,0) CLASSIFICADO,\n"
                                  "       COALESCE(R.CLASSIFICADO_BANDA_B,0) CLASSIFICADO_BANDA_B\n"
                                  "  FROM KOLMA_PEC.REGISTRO_ABATE R\n"
                                  " WHERE R.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE\n"
                                  "   FOR UPDATE"));
    trava.bind(kIdRegistroAbate, e.registro.valor(kIdRegistroAbate));
    try {
        trava.exec();
    } catch (const DbError& erro) {
        if (erro.sqlState() == QLatin1String("55P03"))
            throw AppError(mensagemRegistroEmUso());
        throw;
    }
    if (!trava.next())
        throw AppError(mensagemRegistroExcluido());
    const bool a = trava.value(0).toInt() == 1;
    const bool b = trava.value(1).toInt() == 1;
    m_recusadoPorOutraEstacao = e.vBanda == QLatin1String("A")   ? a
                                : e.vBanda == QLatin1String("B") ? b
                                                                 : (a || b);
}

void GravacaoClassificacao::ValidaSequenciaBandas()
{
    const ParametrosClassificacao& p = e.Q_Parametros;
    if (!p.utilizaDesclassificacaoBanda() || p.inteiro(QStringLiteral("VALIDA_CLASSIF_FINAL_BANDA")) != 1)
        return;
    RegrasGravacao::UltimaBanda ultima;
    ListaDados& classificadas = e.progresso.Q_CarcacasClassificadas;
    e.progresso.reabrirCarcacasClassificadas();
    if (classificadas.linhas() > 0) {
        ultima.banda = classificadas.valor(0, QStringLiteral("BANDA")).toString();
        ultima.sequenciaAbate = classificadas.valor(0, QStringLiteral("SEQUENCIA_ABATE"));
    } else {
        e.consultas.abrirUltimaCaracaPesada(e.dataAbate(), e.empresa(), e.classificadoDif());
        const ListaDados& pesada = e.consultas.Q_UltimaCaracaPesada;
        if (pesada.linhas() > 0) {
            ultima.banda = pesada.valor(0, QStringLiteral("BANDA")).toString();
            ultima.sequenciaAbate = pesada.valor(0, QStringLiteral("SEQUENCIA_ABATE"));
        }
    }
    const std::optional<QString> falha = RegrasGravacao::SequenciaBandas(
        ultima, e.registro.valor(QStringLiteral("SEQUENCIA_ABATE")), e.vBanda);
    if (falha)
        throw AppError(*falha);
}

void GravacaoClassificacao::validaRegistro(CachedDataSet& cds)
{
    // A half another station classified meanwhile is left as it is.
    if (m_recusadoPorOutraEstacao)
        return;
    Connection& c = e.conexao();
    const ParametrosClassificacao& p = e.Q_Parametros;
    ListasReferencia& l = e.listas;
    const QVariant idRegistro = cds.value(kIdRegistroAbate);
    const bool bandaB = e.vBanda == QLatin1String("B");
    const bool painelIdade = m_tela.painelIdadeVisivel();
    const bool campoEndereco = m_tela.campoEnderecoVisivel();

    // 1. The values shown, resolved.
    const Resolucao porQualidade =
        p.utilizaClassAutoCarcaca() == 1
            ? Resolucao{QStringLiteral("KOLMA_PEC.QUALIDADE_CARCACA"),
                        QStringLiteral("ID_QUALIDADE_CARCACA"),
                        QStringLiteral("ID_CLASSIFICACAO"),
                        cds.value(bandaB ? QStringLiteral("ID_CLASSIFICACAO_AUTO_B")
                                         : QStringLiteral("ID_CLASSIFICACAO_AUTO")),
                        {}}
            : Resolucao{QStringLiteral("KOLMA_PEC.QUALIDADE_CARCACA"),
                        QStringLiteral("ID_QUALIDADE_CARCACA"),
                        kDescricao,
                        l.Q_Qualidade.valor(kDescricao),
                        {}};
    const QList<QVariant> ids = resolver(
        c, {porQualidade,
            {QStringLiteral("KOLMA_PEC.ESPECIE_GADO"), QStringLiteral("ID_ESPECIE_GADO"), kDescricao,
             l.Q_Especie.valor(kDescricao), QStringLiteral("ATIVO = 1")},
            {QStringLiteral("KOLMA_PEC.TIPIFICACAO_GADO"),
             QStringLiteral("ID_TIPIFICACAO_GADO"),
             kDescricao,
             l.Q_Tipificacao.valor(kDescricao),
             {}},
            {QStringLiteral("KOLMA_PEC.TIPIFICACAO_CARCACA"), QStringLiteral("ID_TIPIFICACAO_CARCACA"),
             kDescricao, l.Q_TipiicacaoCarcaca.valor(kDescricao), QStringLiteral("ATIVO = 1")},
            {QStringLiteral("KOLMA_PEC.IDADE"),
             QStringLiteral("ID_IDADE"),
             kDescricao,
             l.Q_Idade.valor(kDescricao),
             {}}});
    const QVariant& qualidade = ids.at(0);
    QVariant especie = ids.at(1);
    const QVariant& destino = ids.at(2);
    const QVariant& tipificacaoCarcaca = ids.at(3);
    QVariant idade = ids.at(4);
    e.vEndereco = enderecoEscolhido ? enderecoEscolhido() : QVariant();

    // 2. Position of the address.
    if (!e.vEndereco.isNull() && p.utilizaEnderecoClassFinal() && validaPosicaoEndereco) {
        if (Recusa recusa = validaPosicaoEndereco())
            recusar(std::move(recusa));
    }

    // 3. No species shown: the record's, with the first age band of it.
    if (especie.isNull()) {
        l.abrirEspecies(cds.value(QStringLiteral("ID_LOTE_ABATE")), p.confirmarGeneroClasFinal(),
                        cds.value(QStringLiteral("SEXO")).toString(),
                        cds.value(QStringLiteral("ID_ESPECIE")));
        especie = l.Q_Especie.valor(QStringLiteral("ID_ESPECIE_GADO")); // the age list followed it
        idade = l.Q_Idade.valor(0, QStringLiteral("ID_IDADE"));
    }

    // 4, 5. Every value must be there.
    if (destino.isNull() || tipificacaoCarcaca.isNull() || qualidade.isNull() ||
        (painelIdade && idade.isNull()) || (campoEndereco && e.vEndereco.isNull()))
        recusar([this] { m_ui.avisoFixo(QStringLiteral("Informe Todas as Classificações !")); });

    const QVariant idadeRegistro = cds.value(QStringLiteral("ID_IDADE"));
    const bool idadeMudou = painelIdade && numero(idade) != numero(idadeRegistro);
    // The chosen band's limits, from the age list.
    const auto faixaEscolhida = [&] {
        RegrasGravacao::FaixaIdade faixa;
        faixa.idIdade = idade;
        if (l.Q_Idade.localizar(QStringLiteral("ID_IDADE"), idade)) {
            faixa.mesesInicio = l.Q_Idade.valor(QStringLiteral("MESES_INICIO")).toDouble();
            faixa.mesesFim = l.Q_Idade.valor(QStringLiteral("MESES_FIM")).toDouble();
        }
        return faixa;
    };

    // 6. The identification document's age.
    const int idDia = numero(cds.value(QStringLiteral("ID_DIA")));
    if (idadeMudou && idDia != 0) {
        const QString motivo = RegrasGravacao::motivoIdadeDocumento();
        e.consultas.abrirMotivoDesclassifica(motivo, numero(cds.value(QStringLiteral("ID_DESTINO_ABATE"))));
        const ListaDados& md = e.consultas.Q_MotivoDesclassifica;
        if (md.linhas() == 0 || numero(md.valor(QStringLiteral("DESCLASSIFICA"))) == 0) {
            e.consultas.abrirHistoricoAnomalia(numero(idRegistro));
            if (e.consultas.Q_HistoricoAnomalia.linhas() == 0)
                cds.setValue(QStringLiteral("MOTIVO_DESCLASSIFICACAO"), QVariant());
        } else {
            const RegrasGravacao::FaixaIdade faixa = faixaEscolhida();
            e.consultas.abrirBuscaDIA(idDia);
            const ListaDados& dia = e.consultas.Q_BuscaDIA;
            RegrasGravacao::IdadeDocumento documento;
            documento.idadeMeses = dia.valor(QStringLiteral("IDADE_MESES")).toDouble();
            documento.idIdadeDocumento = dia.valor(QStringLiteral("ID_IDADE"));
            if (!RegrasGravacao::IdadeDocumentoConfere(
                    documento, faixa, p.inteiro(QStringLiteral("UTILIZA_TOLERANCIA_DESCL_IDADE")),
                    p.valor(QStringLiteral("TOLERANCIA_MES")).toDouble()))
                RegrasGravacao::InsereAnomalia(c, idRegistro, motivo, e.vBanda);
        }
    }

    // 7. Age band and gender.
    e.consultas.abrirValidaIdadeGenero(numero(especie), numero(idade));
    if (e.consultas.Q_ValidaIdadeGenero.linhas() == 0) {
        e.registro.fechar();
        recusar([this] { m_ui.aviso(QStringLiteral("Idade não permitida para o Gênero Informado! ")); });
    }

    // 8. Chronology of the eligibility.
    const QString motivoCronologia = cds.value(QStringLiteral("MOTIVO_DESCLASS_CRONOLOGIA")).toString();
    if (p.texto(QStringLiteral("PONTO_DESCLASS_CRONOLOGIA")) == QLatin1String("FIN") &&
        numero(cds.value(QStringLiteral("EXIGENCIA_CRONOLOGIA"))) == 1 && !motivoCronologia.isEmpty() &&
        idadeMudou) {
        const RegrasGravacao::FaixaIdade faixa = faixaEscolhida();
        if (RegrasGravacao::CronologiaForaDaFaixa(cds.value(QStringLiteral("MES_MININO_CRONOLOGIA")),
                                                  cds.value(QStringLiteral("MES_MAXIMO_CRONOLOGIA")),
                                                  faixa.mesesFim)) {
            e.consultas.abrirMotivoDesclassifica(motivoCronologia,
                                                 numero(cds.value(QStringLiteral("ID_DESTINO_ABATE"))));
            const ListaDados& md = e.consultas.Q_MotivoDesclassifica;
            if (md.linhas() > 0 && numero(md.valor(QStringLiteral("DESCLASSIFICA"))) == 1) {
                RegrasGravacao::ExcluiAnomalias(c, idRegistro, motivoCronologia);
                RegrasGravacao::InsereAnomalia(c, idRegistro, motivoCronologia, e.vBanda);
            }
        }
    }

    // 9. Weighing link.
    VinculoPesagem::Entrada entrada;
    entrada.idLoteAbate = numero(cds.value(QStringLiteral("ID_LOTE_ABATE")));
    entrada.banda = e.vBanda;
    entrada.codigoEmpresa = e.empresa();
    entrada.estacao = e.ObterEstacaoTrabalho();
    entrada.utilizaDesclassificacaoBanda = p.utilizaDesclassificacaoBanda() ? 1 : 0;
    entrada.modoClassificacaoFinal = p.modoClassificacaoFinal();
    entrada.idCarcacaPesagemRegistro = numero(cds.value(QStringLiteral("ID_CARCACA_PESAGEM")));
    const VinculoPesagem::Vinculo vinculo = VinculoPesagem::VinculaPesagem(c, entrada);
    if (vinculo.recusado()) {
        e.registro.fechar();
        recusar([this, mensagem = vinculo.mensagem] { m_ui.aviso(mensagem); });
    }
    m_classePesagem = 0;
    if (vinculo.resultado == VinculoPesagem::Resultado::Vinculado) {
        cds.setValue(QStringLiteral("ID_CARCACA_PESAGEM"), vinculo.idCarcacaPesagem);
        m_classePesagem = vinculo.idClassificacaoPesagem;
        if (enderecoDaPesagem)
            enderecoDaPesagem(vinculo.idEnderecoAlmoxarifado, vinculo.idEnderecoAlmoxarifadoB);
    }

    // 10. The record's columns.
    cds.setValue(QStringLiteral("ID_ESPECIE"), especie);
    cds.setValue(QStringLiteral("ID_TIPIFICACAO_CARCACA"), tipificacaoCarcaca);
    if (e.consultas.utilizaPlanoArmazenagem() == 1)
        e.vEndereco = QVariant(); // the storage plan addresses the carcass
    if (!bandaB) {
        cds.setValue(QStringLiteral("CLASSIFICADO"), 1);
        cds.setValue(QStringLiteral("USUARIO_CLASSIFICACAO"), QVariant());
        cds.setValue(QStringLiteral("ID_TIPIFICACAO"), destino);
        cds.setValue(QStringLiteral("ID_QUALIDADE"), qualidade);
        cds.setValue(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"), e.vEndereco);
    } else {
        cds.setValue(QStringLiteral("CLASSIFICADO_BANDA_B"), 1);
        const UsuarioDataHora agora = UsuarioEDataHoraServidor(c);
        cds.setValue(QStringLiteral("USUARIO_CLASS_BANDA_B"), agora.usuario);
        cds.setValue(QStringLiteral("DATA_CLASS_BANDA_B"), agora.dataHora);
        cds.setValue(QStringLiteral("ID_TIPIFICACAO_B"), destino);
        cds.setValue(QStringLiteral("ID_QUALIDADE_B"), qualidade);
        cds.setValue(QStringLiteral("ID_ENDERECO_ALMOXARIFADO_B"), e.vEndereco);
    }
    cds.setValue(QStringLiteral("ULTIMO_PONTO_ATUALIZADO"), QStringLiteral("FIN"));
    cds.setValue(QStringLiteral("ULTIMA_BANDA_CLASSIFICADA"), e.vBanda);
    if (!idade.isNull())
        cds.setValue(QStringLiteral("ID_IDADE"), idade);

    // 11. Chamber capacity, as it reads now (the chamber is taken right before the commit).
    if (campoEndereco && validaCapacidadeCamara) {
        if (Recusa recusa = validaCapacidadeCamara())
            recusar(std::move(recusa));
    }

    // 12. Weighing update, weight class and nomenclature.
    const QVariant pesagem = cds.value(QStringLiteral("ID_CARCACA_PESAGEM"));
    if (numero(pesagem) != 0) {
        VinculoPesagem::Classificacao dados;
        dados.banda = e.vBanda;
        dados.idCarcacaPesagem = pesagem;
        dados.idEspecie = cds.value(QStringLiteral("ID_ESPECIE"));
        dados.idTipificacao = cds.value(QStringLiteral("ID_TIPIFICACAO"));
        dados.idTipificacaoB = cds.value(QStringLiteral("ID_TIPIFICACAO_B"));
        dados.idTipificacaoCarcaca = cds.value(QStringLiteral("ID_TIPIFICACAO_CARCACA"));
        dados.idQualidade = cds.value(QStringLiteral("ID_QUALIDADE"));
        dados.idQualidadeB = cds.value(QStringLiteral("ID_QUALIDADE_B"));
        dados.idEnderecoAlmoxarifado = cds.value(QStringLiteral("ID_ENDERECO_ALMOXARIFADO"));
        dados.idEnderecoAlmoxarifadoB = cds.value(QStringLiteral("ID_ENDERECO_ALMOXARIFADO_B"));
        dados.idIdade = cds.value(QStringLiteral("ID_IDADE"));
        dados.codigoAlmoxarifado = codigoAlmoxarifado ? codigoAlmoxarifado() : 0;
        const int classe = VinculoPesagem::AtualizaPesagem(c, dados, e.empresa());
        if (classe > 0)
            m_classePesagem = classe;
        if (e.RacaControlaClassificacao(numero(cds.value(QStringLiteral("ID_RACA"))))) {
            const QVariant nomenclatura = VinculoPesagem::BuscaNomenclatura(
                c, e.empresa(), dados.idEspecie, dados.idIdade, dados.idQualidade, m_classePesagem);
            if (!nomenclatura.isNull())
                cds.setValue(QStringLiteral("ID_NOMENCLATURA_ABATE"), nomenclatura);
        }
    }
}

void GravacaoClassificacao::aposPost(CachedDataSet& cds)
{
    e.vConfirmaTransacao = true;
    m_tela.limparLeitorUSB();
    if (m_recusadoPorOutraEstacao) {
        // Through the reconcile path: told like a refused row, and none of its changes go out.
        erroReconciliacao(cds, DbError(mensagemClassificadaPorOutraEstacao()));
        cds.cancelUpdates();
        m_atualizarListas = true;
        return;
    }
    cds.applyUpdates(e.conexao());
    if (validaDestinoCamara && e.Q_Parametros.inteiro(QStringLiteral("VALIDA_DESTINO_CAMARA")) == 1)
        validaDestinoCamara();
}

void GravacaoClassificacao::aposAplicar(CachedDataSet& cds)
{
    // A half another station classified gets nothing of this save.
    if (m_recusadoPorOutraEstacao)
        return;
    if (m_tela.campoEnderecoVisivel() && atualizaEnderecoAposAplicar)
        atualizaEnderecoAposAplicar();
    if (m_tela.painelOcorrenciasVisivel())
        ocorrencias.inserir(e.conexao(), cds.value(kIdRegistroAbate), e.vBanda);
    // The refresh only reads: it runs once the transaction has ended, not while the row is locked.
    m_atualizarListas = true;
}

CachedDataSet::ReconcileAction GravacaoClassificacao::erroReconciliacao(CachedDataSet&, const DbError& erro)
{
    // A lock another station held is no refusal of the row: the whole save fails.
    if (erro.isLockConflict())
        throw erro;
    m_ui.aviso(erro.message(), 10);
    e.vErro = true;
    // The refused change is dropped, so the second apply of the save does not repeat it.
    return CachedDataSet::ReconcileAction::Cancel;
}

// --- Automatic classification ---------------------------------------------------------------

void GravacaoClassificacao::ClassificacaoAutomatica()
{
    const int modo = e.Q_Parametros.utilizaClassAutoCarcaca();
    if (modo == 1) {
        const RegistroAbate& r = e.registro;
        if (numero(r.valor(QStringLiteral("ID_CLASSIFICACAO_AUTO"))) != 0 &&
            (e.vBanda == QLatin1String("A") || e.vBanda == QLatin1String("AB")))
            e.listas.Q_Qualidade.localizar(QStringLiteral("ID_QUALIDADE_CARCACA"),
                                           r.valor(QStringLiteral("ID_QUALIDADE")));
        if (numero(r.valor(QStringLiteral("ID_CLASSIFICACAO_AUTO_B"))) != 0 && e.vBanda == QLatin1String("B"))
            e.listas.Q_Qualidade.localizar(QStringLiteral("ID_QUALIDADE_CARCACA"),
                                           r.valor(QStringLiteral("ID_QUALIDADE_B")));
    } else if (modo == 2) {
        e.vSequencia = IdentificationText::format(e.Q_Parametros.metodoIdentificaAnimalAbate()) ==
                               IdentificationText::Format::BadgeOnly
                           ? IdentificationText::trimmed(m_tela.textoCracha())
                           : IdentificationText::trimmed(m_tela.textoCracha()).left(4);
        if (classificacaoAutomaticaIA)
            classificacaoAutomaticaIA();
    }
}
