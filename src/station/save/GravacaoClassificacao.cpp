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

#include <algorithm>
#include <utility>

namespace {
const QString kIdRegistroAbate = QStringLiteral("ID_REGISTRO_ABATE");

int numero(const QVariant& v)
{
    return v.isNull() ? 0 : v.toInt();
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

QString GravacaoClassificacao::mensagemRespostaVencida()
{
    return QStringLiteral("Atenção! As carcaças do endereço mudaram enquanto a pergunta era respondida. "
                          "Nada foi gravado: leia a etiqueta novamente.");
}

QString GravacaoClassificacao::mensagemEtiquetasNaoImpressas()
{
    return QStringLiteral("Classificação gravada; etiquetas não impressas: use Segunda Via");
}

QString GravacaoClassificacao::mensagemGravadaSem(const QStringList& naoFeito)
{
    return QStringLiteral("Classificação gravada; ") + naoFeito.join(QStringLiteral("; "));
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
    m_avisos.clear();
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

    // No question, notice or dialog waits for the operator inside the transaction: a question
    // the chamber destination check needs rolls the save back, is asked, and the save runs again
    // with the answer, checked once more under the locks.
    const QList<OcorrenciasPendentes::Linha> pendentes = ocorrencias.linhas();
    const CachedDataSet::EditSnapshot lido = e.registro.cds_Registro().editSnapshot();
    QString falha;
    for (int rodada = 1;; ++rodada) {
        falha = transacao();
        if (e.vConfirmaTransacao)
            break;
        cancelar();
        mostrarAvisos();
        if (!falha.isEmpty() || m_recusa || !perguntaAposTransacao)
            break;
        if (rodada == kRodadas) {
            // The address kept changing under the answers: nothing stands, and the operator is told.
            if (perguntaPendente && perguntaPendente())
                falha = mensagemRespostaVencida();
            break;
        }
        try {
            if (!perguntaAposTransacao())
                break;
        } catch (const AppError& erro) {
            // The reasons dialog's reading failed: nothing was written.
            falha = textoFalha(erro);
            break;
        }
        // Again from the record as it was read, with the occurrences noted for it.
        ocorrencias.restaurar(pendentes);
        e.registro.cds_Registro().restoreEdit(lido);
        Q_EMIT e.registro.mudou();
        e.vErro = false;
        m_atualizarListas = false;
    }

    if (e.vConfirmaTransacao) {
        aposConfirmar(tempo);
    } else {
        if (m_recusa)
            m_recusa();
        try {
            atualizarListas(); // the other station's half, when it was classified there
        } catch (const AppError&) {
        }
        if (reabrePainelCamara)
            reabrePainelCamara();
        if (!falha.isEmpty())
            m_tela.alerta(falha, 12);
    }
    m_tela.resetarTela();
}

// One attempt of the save in its transaction: the locks (the records, then the chamber, then the
// queue), the post and the commit. Returns the failure's text; vConfirmaTransacao says whether it
// committed. A transaction left open is the caller's to roll back.
QString GravacaoClassificacao::transacao()
{
    Connection& c = e.conexao();
    CachedDataSet& cds = e.registro.cds_Registro();
    m_recusadoPorOutraEstacao = false;
    m_recusa = nullptr;
    try {
        // The row locks' bounded wait.
        c.beginTransaction(QStringLiteral("SET LOCAL lock_timeout = '10s'"));
        travaRegistro();
        if (m_recusadoPorOutraEstacao) {
            // Nothing of this save goes out; the notice waits for the rollback, so the other
            // half's station never waits on the operator reading it.
            m_atualizarListas = true;
            e.vConfirmaTransacao = false;
            m_recusa = [this] { m_ui.aviso(mensagemClassificadaPorOutraEstacao()); };
            return {};
        }
        ValidaSequenciaBandas();
        e.vConfirmaTransacao = true;
        cds.post();
    } catch (const AppError& erro) {
        e.vConfirmaTransacao = false;
        return textoFalha(erro);
    }
    if (!e.vConfirmaTransacao)
        return {};
    return confirmar();
}

void GravacaoClassificacao::avisarAposTransacao(std::function<void()> aviso)
{
    m_avisos.push_back(std::move(aviso));
}

void GravacaoClassificacao::mostrarAvisos()
{
    const std::vector<std::function<void()>> avisos = std::exchange(m_avisos, {});
    for (const std::function<void()>& aviso : avisos)
        aviso();
}

// The half is saved: whatever fails from here (the hand-off's check, the chamber panel, the
// lists, a session lost on the way) is told with that, and the labels and the reset still
// follow. Each step that needs the database opens a new session when the last one was lost.
void GravacaoClassificacao::aposConfirmar(const QElapsedTimer& tempo)
{
    QStringList naoFeito;
    if (enviaRastreabilidade) {
        try {
            enviaRastreabilidade();
        } catch (const AppError& erro) {
            naoFeito << QStringLiteral("envio à rastreabilidade não conferido (") + erro.message() +
                            QLatin1Char(')');
        }
    }
    try {
        if (!m_tela.textoEndereco().isEmpty() && atualizaPainelCamara)
            atualizaPainelCamara();
    } catch (const AppError&) {
        // A stale chamber panel: the next save or the refresh timer reads it again.
    }
    const ParametrosClassificacao& p = e.Q_Parametros;
    const bool imprime = !e.vErro &&
                         (p.modoClassificacaoFinal() != 0 ||
                          p.inteiro(QStringLiteral("LOCAL_IMP_ETQ_RASTREABILIDADE")) == 0) &&
                         imprimeEtiquetas;
    QString falhaImpressao;
    if (imprime) {
        try {
            imprimeEtiquetas(e.vBanda, e.vCracha);
        } catch (const AppError& erro) {
            falhaImpressao = erro.message();
        }
    }
    qCInfo(lcStation).noquote() << "gravado: crachá" << e.vCracha << "banda" << e.vBanda << "endereço"
                                << (m_tela.textoEndereco().isEmpty() ? QStringLiteral("-")
                                                                     : m_tela.textoEndereco())
                                << "etiquetas" << (resumoEtiquetas ? resumoEtiquetas() : QString()) << "em"
                                << tempo.elapsed() << "ms";
    if (m_tela.painelOcorrenciasVisivel())
        ocorrencias.limpar();
    // Read-only work the transaction did not need: after the labels, which the line waits for.
    try {
        atualizarListas();
    } catch (const AppError&) {
        // The lists follow on the refresh timer.
    }
    mostrarAvisos(); // after the labels, which the line waits for
    if (!naoFeito.isEmpty()) {
        if (!falhaImpressao.isEmpty())
            naoFeito << mensagemEtiquetasNaoImpressas().section(QStringLiteral("; "), 1);
        m_tela.alerta(mensagemGravadaSem(naoFeito), 12);
    } else if (!falhaImpressao.isEmpty()) {
        m_tela.alerta(falhaImpressao, 12);
    }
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
    const int proprio = numero(e.registro.valor(kIdRegistroAbate));
    QList<int> registros = registrosATravar ? registrosATravar() : QList<int>();
    if (!registros.isEmpty()) {
        // The records the answers write to, this one among them, locked in key order as every
        // station takes records: two saves writing each other's records wait, never deadlock.
        registros << proprio;
        std::sort(registros.begin(), registros.end());
        registros.erase(std::unique(registros.begin(), registros.end()), registros.end());
        QStringList marcas;
        for (qsizetype i = 0; i < registros.size(); ++i)
            marcas << QStringLiteral(":R") + QString::number(i);
        Query todos(c, QStringLiteral("SELECT R.ID_REGISTRO_ABATE\n"
                                      "  FROM KOLMA_PEC.REGISTRO_ABATE R\n"
                                      " WHERE R.ID_REGISTRO_ABATE IN (") +
                           marcas.join(QStringLiteral(", ")) +
                           QStringLiteral(")\n"
                                          " ORDER BY R.ID_REGISTRO_ABATE\n"
                                          "   FOR NO KEY UPDATE"));
        for (qsizetype i = 0; i < registros.size(); ++i)
            todos.bind(QStringLiteral("R") + QString::number(i), registros.at(i));
        try {
            todos.exec();
        } catch (const DbError& erro) {
            if (erro.sqlState() == QLatin1String("55P03"))
                throw AppError(mensagemRegistroEmUso());
            throw;
        }
    }
    // The save changes no key: other stations' anomaly inserts check their foreign key against
    // this row without waiting on it.
    Query trava(c, QStringLiteral("SELECT COALESCE(R.CLASSIFICADO,0) CLASSIFICADO,\n"
                                  "       COALESCE(R.CLASSIFICADO_BANDA_B,0) CLASSIFICADO_BANDA_B,\n"
                                  "       COALESCE(R.ID_CARCACA_PESAGEM,0) ID_CARCACA_PESAGEM\n"
                                  "  FROM KOLMA_PEC.REGISTRO_ABATE R\n"
                                  " WHERE R.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE\n"
                                  "   FOR NO KEY UPDATE"));
    trava.bind(kIdRegistroAbate, proprio);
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
    // The weighing the record holds now, not when it was read: another station may have saved
    // its other half meanwhile.
    m_pesagemRegistro = trava.value(2).toInt();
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

void GravacaoClassificacao::aposPost(CachedDataSet& cds)
{
    e.vConfirmaTransacao = true;
    m_tela.limparLeitorUSB();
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
    // Told once the transaction has ended: the notice closes by itself, but not at once.
    avisarAposTransacao([this, texto = erro.message()] { m_ui.aviso(texto, 10); });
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
