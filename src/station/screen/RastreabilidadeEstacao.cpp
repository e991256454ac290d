/*
 * Runs the station's traceability from the screen's show to its close. iniciar prepares the save's
 * hand-off and, with ECOTRACE active, a background sender; encerrar stops them. The sender's
 * counts arrive by signal at mostrarPendentes, which paints the label, and a click on that label
 * goes through eventFilter to abrirEnvios. Saving and resending both wake the sender through
 * callbacks that first test its pointer, since there may be none. Automatic grading takes its own
 * path: the save calls QualidadeAutomaticaIA, which waits in perguntar for a worker's answer and
 * stops the action by throwing when the grading fails.
 */
#include "station/screen/RastreabilidadeEstacao.h"

#include "data/AppError.h"
#include "data/Global_Library.h"
#include "forms/TF_Mensagem7.h"
#include "forms/TF_VerificaSenha.h"
#include "station/save/ConsultaQualidadeEcoTrace.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "station/screen/TF_EnviosRastreabilidade.h"
#include "station/workstation/EstacaoClassificacao.h"
#include "trace/EnvioEcoTrace.h"

#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QProgressDialog>
#include <QTimer>

RastreabilidadeEstacao::RastreabilidadeEstacao(TF_ClassificacaoFinal& form) : m_form(form)
{
    m_form.gravacao().classificacaoAutomaticaIA = [this] { QualidadeAutomaticaIA(); };
    m_fabricas.envio = [] { return std::make_unique<EnvioEcoTrace>(); };
    m_fabricas.qualidade = [] { return std::make_unique<ConsultaQualidadeEcoTrace>(); };
}

RastreabilidadeEstacao::~RastreabilidadeEstacao()
{
    // The hook holds this, so it is cleared before the object goes; a save made later would
    // otherwise call into a destroyed object.
    m_form.gravacao().classificacaoAutomaticaIA = nullptr;
    encerrar();
}

// Plain-text form of the two counts, used for the label's accessible name because the visible text
// carries HTML. Counts of 3 and 1 give "Envios: 3 aguardando | 1 com falha".
QString RastreabilidadeEstacao::textoPendentes(int aguardando, int falhas)
{
    return QStringLiteral("Envios: %1 aguardando | %2 com falha").arg(aguardando).arg(falhas);
}

void RastreabilidadeEstacao::iniciar()
{
    EstacaoClassificacao& e = m_form.estacao();
    // The hand-off is built on the first start and survives encerrar, so a reopened screen reuses
    // it. The sender below is built anew each time.
    if (!m_gravacao) {
        std::unique_ptr<EnvioRastreabilidade> conferencia = m_fabricas.envio ? m_fabricas.envio() : nullptr;
        if (!conferencia)
            return;
        m_gravacao = std::make_unique<RastreabilidadeGravacao>(m_form.gravacao(), e, std::move(conferencia));
        m_gravacao->acordarRemetente = [this] {
            if (m_remetente)
                m_remetente->acordar();
        };
    }
    m_gravacao->abrirTestaMetodo();
    if (!m_gravacao->ecoTraceAtivo())
        return;
    // Works on a copy, so the login and workstation of this start are filled in without touching
    // the settings given through setConfiguracaoRemetente.
    RemetenteRastreabilidade::Configuracao c = m_configuracao;
    c.login = e.conexao().login();
    c.estacao = e.ObterEstacaoTrabalho();
    m_remetente = std::make_unique<EnvioEmSegundoPlano>(c, m_fabricas.envio);
    // With this object as the receiver, a count emitted on another thread is queued to the
    // screen's thread, so the label is only touched there.
    connect(m_remetente.get(), &EnvioEmSegundoPlano::contagem, this,
            &RastreabilidadeEstacao::mostrarPendentes);
    mostrarPendentes(0, 0);
    QLabel* rotulo = m_form.lblEnviosPendentes;
    rotulo->setTextFormat(Qt::RichText);
    rotulo->setCursor(Qt::PointingHandCursor);
    rotulo->setToolTip(QStringLiteral("Envios à rastreabilidade: clique para ver e enviar de novo os que "
                                      "falharam (senha de supervisor)"));
    // QLabel has no clicked signal, so the filter catches the mouse release. Installing the same
    // filter again on a later start does not make it run twice.
    rotulo->installEventFilter(this);
    rotulo->show();
    m_remetente->iniciar();
}

// Runs from the form's close and again from the destructor. The sender and the grading worker are
// null after the first pass, so the second finds nothing of theirs to stop.
void RastreabilidadeEstacao::encerrar()
{
    if (m_gravacao)
        m_gravacao->fecharTestaMetodo();
    if (m_remetente) {
        m_remetente->parar();
        m_remetente.reset();
    }
    m_consultor.reset();
    m_form.lblEnviosPendentes->hide();
}

void RastreabilidadeEstacao::mostrarPendentes(int aguardando, int falhas)
{
    m_pendentes = aguardando;
    m_falhas = falhas;
    QLabel* rotulo = m_form.lblEnviosPendentes;
    // The limit itself is still normal: 10 waiting requests stay green and 11 turn orange. The
    // failed count turns red from the first failure.
    const bool aviso = aguardando > kLimiarAviso;
    rotulo->setText(QStringLiteral("<span style=\"color:%1\">Envios: %2</span> | "
                                   "<span style=\"color:%3\">Falhas: %4</span>")
                        .arg(aviso ? QStringLiteral("#B05000") : QStringLiteral("#006000"))
                        .arg(aguardando)
                        .arg(falhas > 0 ? QStringLiteral("#C00000") : QStringLiteral("#006000"))
                        .arg(falhas));
    rotulo->setAccessibleName(textoPendentes(aguardando, falhas));
    rotulo->setProperty("aviso", aviso);
    rotulo->setProperty("falhas", falhas > 0);
    Q_EMIT pendentesMudou(aguardando, falhas);
}

bool RastreabilidadeEstacao::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == m_form.lblEnviosPendentes && evento->type() == QEvent::MouseButtonRelease) {
        abrirEnvios();
        return true;
    }
    return QObject::eventFilter(objeto, evento);
}

void RastreabilidadeEstacao::abrirEnvios()
{
    EstacaoClassificacao& e = m_form.estacao();
    bool conectou = false;
    {
        // The inner block destroys the password dialog before the list opens; only its result is
        // carried out.
        TF_VerificaSenha senha(&m_form, &e.conexao());
        senha.exec();
        conectou = senha.Conectou;
    }
    if (!conectou)
        return;
    try {
        TF_EnviosRastreabilidade envios(e.conexao(), &m_form);
        envios.aoReenviar = [this] {
            if (m_remetente)
                m_remetente->acordar();
        };
        envios.exec();
    } catch (const AppError& falha) {
        TF_Mensagem7::MostrarMensagem(&m_form, falha.message(), 12);
    }
}

// --- Automatic grading ------------------------------------------------------------------------

void RastreabilidadeEstacao::QualidadeAutomaticaIA()
{
    EstacaoClassificacao& e = m_form.estacao();
    const std::optional<QualidadeIA::Pergunta> pergunta = QualidadeIA::pergunta(e);
    if (!pergunta) {
        TF_Mensagem7::MostrarMensagem(&m_form, QualidadeIA::mensagemApiNaoInformada(), 12);
        return;
    }
    const QualidadeIA::Resposta resposta = perguntar(*pergunta);
    // falhaQualidade throws, so the answer is applied only when no failure came back. A wait that
    // ran out has neither text nor failure and also goes on to aplicaResposta.
    if (!resposta.falha.isEmpty())
        falhaQualidade(resposta.falha);
    if (const std::optional<QString> falha = QualidadeIA::aplicaResposta(e, resposta.texto))
        falhaQualidade(*falha);
}

void RastreabilidadeEstacao::falhaQualidade(const QString& texto)
{
    TF_Mensagem7::MostrarMensagem(&m_form, texto, 12);
    // Nothing selected, and the action that asked stops here.
    m_form.estacao().listas.Q_Qualidade.fechar();
    // The message has already been shown, so the exception carries no text. LocalizaRegistroAbate
    // catches it and shows nothing more.
    throw SilentAbort();
}

QualidadeIA::Resposta RastreabilidadeEstacao::perguntar(const QualidadeIA::Pergunta& pergunta)
{
    if (!m_fabricas.qualidade)
        return {};
    // The worker is created at the first question and kept for the next ones until encerrar drops
    // it.
    if (!m_consultor)
        m_consultor =
            std::make_unique<ConsultorQualidadeIA>(m_form.estacao().conexao().login(), m_fabricas.qualidade);

    // The screen keeps painting in this loop; the operator's keys and clicks wait for the modal
    // progress window, the reader's packets queue behind the lookup in hand.
    QEventLoop espera;
    QualidadeIA::Resposta resposta;
    bool respondida = false;
    const int numero = m_consultor->perguntar(pergunta);
    const QMetaObject::Connection ligacao =
        connect(m_consultor.get(), &ConsultorQualidadeIA::respondida, &espera,
                [&](int n, const QString& texto, const QString& falha) {
                    // If one question timed out and its answer arrives while the next is waiting,
                    // the numbers differ and the old grade is not given to the new carcass.
                    if (n != numero)
                        return; // a late answer to a question given up on
                    resposta = {texto, falha};
                    respondida = true;
                    espera.quit();
                });
    QTimer limite;
    limite.setSingleShot(true);
    limite.setTimerType(Qt::PreciseTimer);
    connect(&limite, &QTimer::timeout, &espera, &QEventLoop::quit);
    // The limit of 8000 ms ends the same loop as an answer does; respondida tells the two apart
    // afterwards.
    limite.start(kEsperaQualidadeMs);

    QProgressDialog progresso(&m_form);
    progresso.setObjectName(QStringLiteral("F_EsperaQualidadeIA"));
    progresso.setWindowTitle(QStringLiteral("Classificação Automática"));
    progresso.setLabelText(QStringLiteral("Consultando a qualidade da carcaça no serviço de classificação "
                                          "automática (até %1 s)...")
                               .arg(kEsperaQualidadeMs / 1000));
    progresso.setCancelButton(nullptr);
    progresso.setRange(0, 0);
    // Not modal: the loop below holds the operator's input back already, and a modal window
    // would be one more dialog to answer.
    progresso.setWindowModality(Qt::NonModal);
    progresso.setMinimumDuration(kMostrarEsperaMs);
    progresso.setValue(0);

    espera.exec(QEventLoop::ExcludeUserInputEvents);
    // The handler writes to local variables of this call, so it is cut off before they go out of
    // scope.
    disconnect(ligacao);
    progresso.reset();
    // Without an answer in time it goes on as the service being down: the plant's default quality.
    return respondida ? resposta : QualidadeIA::Resposta{};
}
