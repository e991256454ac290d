/*
 * Sends stored graphics files to a printer port and logs each one sent. The selection travels
 * through the database: ids written to KOLMA.CLAUSULA_IN under a key are read back by the
 * subselects of the list queries, key 99 for layouts and key 1 for packages. The order is
 * prepararLayouts, abrir, carregarArquivos, enviar, and sair at the end to clear the layout key.
 * The pacotes and arquivos lists hold the marks between these steps, and enviar updates each
 * file's mark and status.
 */
#include "labels/ImpressaoGRF.h"

#include "data/AppError.h"
#include "data/Query.h"
#include "data/Rotinas7.h"
#include "labels/PortaImpressaoIni.h"
#include "platform/PrinterPorts.h"

namespace {
// These keys are also written as literals in the SQL texts below, 99 in the two layout queries and
// 1 in the file query; a change has to be made in both places.
constexpr int kChaveLayouts = 99;
constexpr int kChavePacotes = 1;

// Thrown when the port cannot be opened: that file's "Acesso Negado".
struct AcessoNegado {};
} // namespace

ImpressaoGRF::ImpressaoGRF(Connection& conexao, PrinterPorts& portas) : m_conexao(conexao), m_portas(portas)
{
}

QString ImpressaoGRF::sqlPacotes()
{
    return QStringLiteral("SELECT 0 SELECIONADO, P.*\n"
                          "  FROM KOLMA_PCP.PACOTE_GRF P\n"
                          " ORDER BY P.ID_PACOTE_GRF");
}

QString ImpressaoGRF::sqlLayouts()
{
    return QStringLiteral(
        "SELECT LE.ID_LAYOUT_EXP, LE.DESCRICAO\n"
        "  FROM KOLMA_VEN.LAYOUT_EXP LE\n"
        " WHERE LE.ID_LAYOUT_EXP IN (SELECT NUMERO FROM KOLMA.CLAUSULA_IN WHERE CHAVE = 99)\n"
        " ORDER BY LE.ID_LAYOUT_EXP ASC");
}

// The order by package id is needed by abrir, which walks this result beside the package list.
QString ImpressaoGRF::sqlPacotesDosLayouts()
{
    return QStringLiteral(
        "SELECT EXG.ID_PACOTE_GRF\n"
        "  FROM KOLMA_VEN.LAYOUT_EXP_GRF EXG\n"
        " WHERE EXG.ID_LAYOUT_EXP IN (SELECT NUMERO FROM KOLMA.CLAUSULA_IN WHERE CHAVE = 99)\n"
        " ORDER BY EXG.ID_PACOTE_GRF");
}

// Files of the packages stored under key 1, each with its package's description. The order is by
// package only, so the sequence of files within a package is not fixed.
QString ImpressaoGRF::sqlArquivos()
{
    return QStringLiteral(
        "SELECT 1 SELECIONADO, G.ID_ARQUIVOS_GRF, g.nome_arquivo, lpad(' ', 254) status, P.DESCRICAO "
        "DESCRICAO_PACOTE\n"
        "  FROM KOLMA_PCP.ARQUIVOS_GRF G, KOLMA_PCP.PACOTE_GRF P\n"
        " WHERE P.ID_PACOTE_GRF = G.ID_PACOTE_GRF\n"
        "   AND G.ID_PACOTE_GRF IN (SELECT NUMERO FROM KOLMA.CLAUSULA_IN WHERE CHAVE = 1)\n"
        " ORDER BY P.ID_PACOTE_GRF");
}

QString ImpressaoGRF::sqlConteudo()
{
    return QStringLiteral("SELECT ARQUIVO\n"
                          "  FROM KOLMA_PCP.ARQUIVOS_GRF\n"
                          " WHERE ID_ARQUIVOS_GRF = :ID_ARQUIVOS_GRF");
}

// The row id comes from the sequence and the time is the database server's, cut to whole seconds.
QString ImpressaoGRF::sqlRegistro()
{
    // The login user, as the other log rows record it (the role in force is the plant role).
    return QStringLiteral(
        "insert into kolma_pcp.arquivos_grf_impressao\n"
        "   (id_arquivos_grf_impressao, id_arquivos_grf, descricao_pacote, nome_arquivo,\n"
        "    data_impressao, usuario_impressao, estacao_trabalho, porta_impressao)\n"
        " values\n"
        "   (nextval('kolma_pcp.sq_arquivos_grf_impressao'), :id_arquivos_grf, :descricao_pacote, "
        ":nome_arquivo,\n"
        "    date_trunc('second', LOCALTIMESTAMP), trim(session_user), :estacao_trabalho, :porta_impressao)");
}

void ImpressaoGRF::prepararLayouts(Connection& conexao, int layout)
{
    // Rows left under the key would add their layouts to the queries, so the key is emptied before
    // the one layout goes in.
    LimpaClausulaIn(conexao, kChaveLayouts);
    InsereClausulaIn(conexao, kChaveLayouts, layout);
}

void ImpressaoGRF::abrir()
{
    // Emptied first, so that opening again replaces the lists instead of appending to them.
    pacotes.clear();
    layouts.clear();
    {
        Query q(m_conexao, sqlPacotes());
        q.exec();
        while (q.next())
            pacotes << Pacote{0, q.value(QStringLiteral("ID_PACOTE_GRF")),
                              q.value(QStringLiteral("DESCRICAO")).toString()};
    }
    {
        Query q(m_conexao, sqlLayouts());
        q.exec();
        while (q.next())
            layouts << Layout{q.value(QStringLiteral("ID_LAYOUT_EXP")),
                              q.value(QStringLiteral("DESCRICAO")).toString()};
    }
    QStringList ligados;
    {
        Query q(m_conexao, sqlPacotesDosLayouts());
        q.exec();
        while (q.next())
            ligados << q.value(0).toString();
    }
    // Both lists are ordered by package: walked together, compared as text.
    qsizetype l = 0;
    // The index l moves on only at a match. With packages 1, 2, 3, 5 and linked ids 2, 5: package
    // 1 does not match, 2 matches and l becomes 1, 3 does not match, 5 matches and l becomes 2.
    // Further packages would end the loop, as no linked id is left.
    for (Pacote& pacote : pacotes) {
        if (l >= ligados.size())
            break;
        if (pacote.id.toString() == ligados.at(l)) {
            pacote.selecionado = 1;
            ++l;
        }
    }
}

void ImpressaoGRF::selecionarTodos()
{
    for (Pacote& p : pacotes)
        p.selecionado = 1;
}

void ImpressaoGRF::desmarcarTodos()
{
    for (Pacote& p : pacotes)
        p.selecionado = 0;
}

void ImpressaoGRF::inverterSelecao()
{
    // A mark other than 0 becomes 0, so the result is always 0 or 1.
    for (Pacote& p : pacotes)
        p.selecionado = p.selecionado == 0 ? 1 : 0;
}

void ImpressaoGRF::sair()
{
    // Only the layout key is cleared; the package key is emptied at the start of each
    // carregarArquivos.
    LimpaClausulaIn(m_conexao, kChaveLayouts);
}

ImpressaoGRF::ResultadoCarga ImpressaoGRF::carregarArquivos()
{
    ResultadoCarga r;
    // The packages of an earlier load are removed first, even if this load then stops for lack of
    // a port.
    LimpaClausulaIn(m_conexao, kChavePacotes);
    const std::optional<QString> porta = PortaImpressaoIni::ler();
    // Without a port the method returns before touching arquivos, so the list of an earlier load
    // stays.
    if (!porta) {
        r.carga = Carga::SemPorta;
        r.mensagem = QStringLiteral("A porta de impressão não foi selecionada!");
        return r;
    }
    r.porta = *porta;
    // The marked packages have to be in the table before the file query below runs, since its
    // subselect reads them from there.
    for (const Pacote& p : std::as_const(pacotes)) {
        if (p.selecionado == 1)
            InsereClausulaIn(m_conexao, kChavePacotes, p.id.toInt());
    }
    arquivos.clear();
    Query q(m_conexao, sqlArquivos());
    q.exec();
    // Each file starts marked for sending.
    while (q.next())
        arquivos << Arquivo{1, q.value(QStringLiteral("ID_ARQUIVOS_GRF")),
                            q.value(QStringLiteral("NOME_ARQUIVO")).toString(),
                            q.value(QStringLiteral("STATUS")).toString(),
                            q.value(QStringLiteral("DESCRICAO_PACOTE")).toString()};
    // Reached both when no package is marked and when the marked ones hold no files.
    if (arquivos.isEmpty()) {
        r.carga = Carga::SemArquivos;
        r.mensagem = QStringLiteral("É Necessário selecionar ao menos um pacote com arquivo!");
    }
    return r;
}

void ImpressaoGRF::enviarArquivo(Arquivo& arquivo, const QString& porta, const QString& estacao)
{
    // The graphics go to the default printer also for "PRN".
    const QString nome = porta.trimmed().toUpper();
    // The comparison ignores case and outer blanks, so " prn " also becomes TSPRN. Any other name
    // goes to bind as it was given, untrimmed.
    const QString saidaNome = nome == QLatin1String("PRN") ? QStringLiteral("TSPRN") : porta;
    std::unique_ptr<PrinterPort> saida;
    try {
        saida = m_portas.bind(saidaNome);
        saida->open();
    } catch (const PrinterPortError& erro) {
        // A name that is no port says why; any other port that does not open is "Acesso Negado".
        if (erro.mostrarMotivo()) {
            QString motivo = erro.detail();
            if (motivo.endsWith(QLatin1Char('.')))
                motivo.chop(1); // the log line goes on with ". Arquivo ..."
            throw AppError(motivo);
        }
        // A private type keeps this case apart from the other failures: enviar catches it
        // separately and logs its fixed text.
        throw AcessoNegado{};
    }
    try {
        // The content is read only now, one file at a time and with the port already open; the
        // lists carry just ids and names.
        Query q(m_conexao, sqlConteudo());
        q.bind(QStringLiteral("ID_ARQUIVOS_GRF"), arquivo.id.toLongLong());
        q.exec();
        // The file may have been deleted since the list was read: nothing was sent.
        if (!q.next())
            throw AppError(QStringLiteral("O arquivo não existe mais no banco de dados"));
        // The content goes out as UTF-8 bytes in a single write, and nothing is logged unless the
        // close after it succeeds too.
        saida->write(q.value(0).toString().toUtf8());
        saida->close();
    } catch (...) {
        // The first failure is the one the operator reads.
        saida->discard();
        throw;
    }
    // Logged before the row counts as sent: a file whose log row failed is sent again.
    Query registro(m_conexao, sqlRegistro());
    registro.bind(QStringLiteral("id_arquivos_grf"), arquivo.id.toLongLong());
    registro.bind(QStringLiteral("descricao_pacote"), arquivo.descricaoPacote);
    registro.bind(QStringLiteral("nome_arquivo"), arquivo.nome);
    registro.bind(QStringLiteral("estacao_trabalho"), estacao);
    // The log keeps the name the caller gave: for PRN it records PRN, although the output went to
    // TSPRN.
    registro.bind(QStringLiteral("porta_impressao"), porta);
    registro.exec();
}

ImpressaoGRF::ResultadoEnvio ImpressaoGRF::enviar(const QString& porta,
                                                  const std::function<void(const QString&)>& portaInvalida)
{
    ResultadoEnvio r;
    // Checked before the loop, so that an empty selection returns its own message and not the one
    // for a completed run.
    const bool algum =
        std::any_of(arquivos.cbegin(), arquivos.cend(), [](const Arquivo& a) { return a.selecionado == 1; });
    if (!algum) {
        r.nenhumMarcado = true;
        r.mensagem = QStringLiteral("É Necessário selecionar ao menos um arquivo!");
        return r;
    }
    const QString estacao = NomeEstacaoTrabalho();
    // Each file succeeds or fails by itself: a failure is logged and counted, and the loop goes on
    // with the next one.
    for (Arquivo& arquivo : arquivos) {
        if (arquivo.selecionado != 1)
            continue;
        try {
            // The port name is tested inside the loop, so portaInvalida is called once for each
            // marked file, and each of them gets its failure line and status.
            if (porta == QLatin1String("GENERIC")) {
                const QString texto = QStringLiteral("Porta inválida! (") + porta + QLatin1Char(')');
                if (portaInvalida)
                    portaInvalida(texto);
                throw AppError(texto);
            }
            enviarArquivo(arquivo, porta, estacao);
            r.log << QStringLiteral("SUCESSO: Arquivo ") + arquivo.nome + QStringLiteral(" OK!");
            // Only a sent file loses its mark. Failed ones stay marked, so calling enviar again
            // repeats just those: with three files marked and one failing, the second run sends
            // one.
            arquivo.selecionado = 0;
            arquivo.status = QStringLiteral("Enviado com sucesso!");
        } catch (const AcessoNegado&) {
            r.log << QStringLiteral("FALHA: Acesso Negado. Arquivo ") + arquivo.nome;
            arquivo.status = QStringLiteral("Falhou");
            ++r.falhas;
        } catch (const std::exception& erro) {
            // The text is taken from the most specific type. A PrinterPortError can arrive here
            // from the write or the close, since those raised while binding or opening were
            // already converted in enviarArquivo.
            const QString texto = dynamic_cast<const AppError*>(&erro)
                                      ? static_cast<const AppError&>(erro).message()
                                  : dynamic_cast<const PrinterPortError*>(&erro)
                                      ? static_cast<const PrinterPortError&>(erro).detail()
                                      : QString::fromUtf8(erro.what());
            r.log << QStringLiteral("FALHA: ") + texto + QStringLiteral(". Arquivo ") + arquivo.nome;
            arquivo.status = QStringLiteral("Falhou");
            ++r.falhas;
        }
    }
    // One failure is enough for the message that asks for another try; the log holds the details
    // for each file.
    r.mensagem =
        r.falhas > 0
            ? QStringLiteral("Procedimento de Envio concluído com falhas, verifique e tente novamente!")
            : QStringLiteral("Procedimento de Envio concluído!");
    return r;
}
