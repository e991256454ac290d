/*
 * Owns the printer ports and the print job, and turns the company's parameters into the plan the
 * job prints by. ConfigurarImpressaoEtiquetas has to run before a print, since it creates the job;
 * without one, printing throws AppError. Prints after a save, last-label prints and second copies
 * all pass the layout check and then meet in imprimir, differing only in flags and port. The
 * summary of a save's print is kept until it is taken once.
 */
#include "labels/ImpressaoEtiquetasEstacao.h"

#include "data/AppError.h"
#include "labels/TImprimeEtqClass.h"
#include "platform/PrinterPorts.h"
#include "station/workstation/ParametrosClassificacao.h"

#include <utility>

ImpressaoEtiquetasEstacao::ImpressaoEtiquetasEstacao(Connection& conexao)
    : m_conexao(conexao), m_portas(std::make_unique<PrinterPorts>())
{
}

// Defined here because the owned types are only forward-declared in the header. The job is
// declared after the ports, so it is destroyed first and its reference to them stays valid.
ImpressaoEtiquetasEstacao::~ImpressaoEtiquetasEstacao() = default;

void ImpressaoEtiquetasEstacao::setPortas(std::unique_ptr<PrinterPorts> portas)
{
    // The job object keeps a reference to the ports: it is made again with them.
    m_job.reset();
    m_portas = std::move(portas);
}

void ImpressaoEtiquetasEstacao::liberar()
{
    m_job.reset();
}

void ImpressaoEtiquetasEstacao::ConfigurarImpressaoEtiquetas(const ParametrosClassificacao& p,
                                                             const QDate& dataAbate, const QString& porta1,
                                                             const QString& porta2)
{
    // An existing job is kept and its settings are overwritten, so a changed parameter or port
    // takes effect on the next plan.
    if (!m_job)
        m_job = std::make_unique<TImprimeEtqClass>(m_conexao, *m_portas);
    TImprimeEtqClass& job = *m_job;
    job.ExecLayoutImpressaoDataUtilizacao = true;
    job.ExecRegistraImpressao = true;

    job.IDLayout = p.inteiro(QStringLiteral("LAYOUT_ETIQUETA_CLASSIFICACAO"));
    job.DataAbate = dataAbate;
    const QVariant copias = p.valor(QStringLiteral("QUANTIDADE_ETIQUETAS"));
    // A null quantity means one label; a stored 0 is passed on as 0.
    job.QtdeEtiqueta = copias.isNull() ? 1 : copias.toInt();

    job.Config[0].Porta = porta1;
    job.Config[1].Porta = porta2;
    job.Config[0].Pecas.clear();
    job.Config[1].Pecas.clear();

    // The parameter alone is not enough: without a second port the plan falls back to one printer.
    job.ImpressaoSimultanea =
        p.inteiro(QStringLiteral("UTILIZA_ETIQUETAS_SIMULTANEAS")) == 1 && !porta2.isEmpty();
    if (!job.ImpressaoSimultanea) {
        // The single printer takes all three pieces, and the second Config keeps the empty list
        // set above.
        job.Config[0].Pecas = QStringLiteral("1,2,3");
        return;
    }
    // Builds the piece list of one printer from its three parameters. With TRASEIRO and DIANTEIRO
    // at 1 and PONTA_AGULHA at 0 the text grows to "1,3," and the chop leaves "1,3". With none set
    // it stays empty, and chop on an empty string does nothing.
    const auto pecas = [&p](const char* impressora) {
        QString texto;
        if (p.inteiro(QStringLiteral("IMPRIMIR_%1_TRASEIRO").arg(QLatin1String(impressora))) > 0)
            texto += QStringLiteral("1,");
        if (p.inteiro(QStringLiteral("IMPRIMIR_%1_PONTA_AGULHA").arg(QLatin1String(impressora))) > 0)
            texto += QStringLiteral("2,");
        if (p.inteiro(QStringLiteral("IMPRIMIR_%1_DIANTEIRO").arg(QLatin1String(impressora))) > 0)
            texto += QStringLiteral("3,");
        texto.chop(1);
        return texto;
    };
    job.Config[0].Pecas = pecas("P1");
    job.Config[1].Pecas = pecas("P2");
}

void ImpressaoEtiquetasEstacao::ValidarLayoutEtiqueta(const ParametrosClassificacao& p)
{
    const QVariant layout = p.valor(QStringLiteral("LAYOUT_ETIQUETA_CLASSIFICACAO"));
    // The null test comes first, so that a layout not configured gets its own message and not the
    // one for an inactive layout.
    if (layout.isNull()) {
        if (mostrarMensagem)
            mostrarMensagem(QStringLiteral("É necessário informar o layout e quantidade de etiquetas\r a ser "
                                           "impressa no programa \"Parâmetros Compra de Gado\" !"),
                            18);
        throw SilentAbort();
    }
    if (p.inteiro(QStringLiteral("LAYOUT_ATIVO")) != 0)
        return;
    if (mostrarMensagem)
        mostrarMensagem(
            QStringLiteral("O Layout (") + QString::number(layout.toInt()) +
                QStringLiteral(") parametrizado nos Parâmetros de Compra Gado, encontra-se \"Inativo\"!"),
            10);
    throw SilentAbort();
}

void ImpressaoEtiquetasEstacao::imprimirAposGravacao(const ParametrosClassificacao& p, const QString& banda,
                                                     const QString& cracha)
{
    // Cleared before anything can fail, so a refused or failed print never leaves the summary of
    // an earlier save.
    m_resumo.clear();
    try {
        ValidarLayoutEtiqueta(p);
    } catch (const SilentAbort&) {
        return;
    }
    imprimir(cracha, false, QString(), banda, false);
    // The job exists at this point, because imprimir throws when there is none.
    m_resumo = m_job->resumo();
}

QString ImpressaoEtiquetasEstacao::tomarResumoGravacao()
{
    // Hands the text over and leaves it empty, so a second call before the next print returns
    // nothing.
    return std::exchange(m_resumo, QString());
}

void ImpressaoEtiquetasEstacao::UltimaEtiqueta(const ParametrosClassificacao& p, const QString& cracha,
                                               const QString& banda, const QString& porta)
{
    ValidarLayoutEtiqueta(p);
    // The true marks the last label; SegundaVia makes the same call with false.
    imprimirSegundaVia(cracha, true, porta, banda);
}

void ImpressaoEtiquetasEstacao::SegundaVia(const ParametrosClassificacao& p, const QString& cracha,
                                           const QString& porta, const QString& banda)
{
    ValidarLayoutEtiqueta(p);
    imprimirSegundaVia(cracha, false, porta, banda);
}

void ImpressaoEtiquetasEstacao::imprimir(const QString& cracha, bool segundaVia, const QString& porta,
                                         const QString& banda, bool ultima)
{
    if (!m_job)
        throw AppError(QStringLiteral("A impressão de etiquetas não foi configurada nesta estação."));
    try {
        // The two flags swap places here: the job takes ultima before segundaVia, the reverse of
        // this method's own parameters. Both are bool, so the compiler would not notice a mix-up.
        m_job->imprimirEtiquetas(progresso, cracha, ultima, segundaVia, porta, banda);
    } catch (const AppError&) {
        throw;
    } catch (const std::exception& erro) {
        // Other standard exceptions become AppError, the type that the screen's handlers show as a
        // message.
        throw AppError(QString::fromUtf8(erro.what()));
    }
}

void ImpressaoEtiquetasEstacao::imprimirSegundaVia(const QString& cracha, bool ultima, const QString& porta,
                                                   const QString& banda)
{
    imprimir(cracha, true, porta, banda, ultima);
}
