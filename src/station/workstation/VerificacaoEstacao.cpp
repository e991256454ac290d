/*
 * Runs a fixed sequence of checks against the plant's server and the local devices, and turns
 * failures into result lines instead of letting the first one end the run. executar opens one
 * connection and hands it, with the growing result list, to banco, dispositivos and servicos in
 * that order, then counts the tracing queue itself. The login and banco are gates: when one fails,
 * the list is returned as it stands, because the later queries rely on the role and version
 * established there. The device and service checks are not gates, so a broken printer does not
 * hide a failed service. texto turns the finished list into lines for a terminal.
 */
#include "station/workstation/VerificacaoEstacao.h"

#include "data/AppError.h"
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Global_Library.h"
#include "data/Query.h"
#include "data/Rotinas7.h"
#include "data/SenhaPapel.h"
#include "data/SettingsText.h"
#include "data/VersaoBanco.h"
#include "platform/InstallationSettings.h"
#include "platform/PrinterPorts.h"
#include "platform/SerialDeviceProbe.h"
#include "trace/TFMXAutenticacao.h"
#include "trace/TFMXEcoTrace.h"

#include <QAtomicInteger>
#include <QVariant>
#include <utility>

namespace {
using Resultado = VerificacaoEstacao::Resultado;

Resultado ok(const QString& item, const QString& detalhe)
{
    // The empty correcao is what makes texto leave out the dash and advice.
    return {item, true, detalhe, {}};
}

Resultado falha(const QString& item, const QString& detalhe, const QString& correcao)
{
    return {item, false, detalhe, correcao};
}

QString nomeSessao()
{
    // The counter is shared by the whole process, so two checks never get the same session name:
    // the first is VerificacaoEstacao_0, the next VerificacaoEstacao_1. Relaxed ordering is enough
    // because only the number's uniqueness matters.
    static QAtomicInteger<int> seq;
    return QStringLiteral("VerificacaoEstacao_%1").arg(seq.fetchAndAddRelaxed(1));
}

// The service's port as the client takes it: none, or a number (a path after it is the grading
// service's own tolerance).
int portaServico(const QString& porta)
{
    // toInt accepts the text only as a whole: " 8080 " gives 8080, while an empty text or "8080/x"
    // leaves numero false and gives 0.
    bool numero = false;
    const int valor = porta.trimmed().toInt(&numero);
    return numero ? valor : 0;
}
} // namespace

VerificacaoEstacao::VerificacaoEstacao(QString settings) : m_settings(std::move(settings)) {}

QList<Resultado> VerificacaoEstacao::executar()
{
    QList<Resultado> r;
    const SettingsText settings(m_settings);
    const int empresa =
        int(TGlobal_Library::companyFromText(settings.value(QStringLiteral("DEFAULT COMPANY"))));
    Connection c(nomeSessao());
    c.setDatabase(settings.value(QStringLiteral("SERVER NAME")));
    c.setUserName(settings.value(QStringLiteral("USER NAME")));
    c.setPassword(settings.value(QStringLiteral("PASSWORD")));
    try {
        c.open();
        r << ok(QStringLiteral("servidor"), c.serverAddress() + QStringLiteral(", login aceito"));
    } catch (const AppError& e) {
        // This result is the only one in the list when the login fails; nothing below can be asked
        // without a session.
        r << falha(
            QStringLiteral("servidor"), e.message(),
            QStringLiteral("confira SERVER NAME, USER NAME e PASSWORD, a rede e o pg_hba.conf do servidor"));
        return r;
    }
    // banco adds at least one result before it returns and stops right after a failure, so the
    // last entry tells whether all its steps passed. That also keeps constLast from being called
    // on an empty list.
    banco(c, empresa, r);
    if (!r.constLast().ok)
        return r;
    const QString estacao = NomeEstacaoTrabalho();
    dispositivos(c, empresa, estacao, r);
    servicos(c, empresa, r);
    try {
        // Waiting (queued or being sent), waiting after failed attempts, and failed for good.
        Query q(c, QStringLiteral("SELECT COUNT(*) FILTER (WHERE SITUACAO IN ('P', 'S')), "
                                  "COUNT(*) FILTER (WHERE SITUACAO IN ('P', 'S') AND TENTATIVAS > 0), "
                                  "COUNT(*) FILTER (WHERE SITUACAO = 'F') "
                                  "FROM KOLMA_PEC.ENVIO_RASTREABILIDADE"));
        q.exec();
        // An aggregate without GROUP BY gives exactly one row, even on an empty table, so the
        // return of next needs no test.
        q.next();
        const int pendentes = q.value(0).toInt();
        // These rows are also counted in pendentes: 12 waiting of which 3 were tried shows as 12
        // and 3, not 9 and 3.
        const int tentados = q.value(1).toInt();
        const int falhos = q.value(2).toInt();
        // The same text serves all three outcomes below. Final failures are tested first because
        // they need a supervisor, whereas waiting rows can still be sent by an open station. With
        // no failed attempts, 10 waiting rows are still ok and 11 are not.
        const QString detalhe = QStringLiteral("%1 aguardando, %2 com tentativas falhas, %3 falharam")
                                    .arg(pendentes)
                                    .arg(tentados)
                                    .arg(falhos);
        // The screen turns the count red past 10.
        if (falhos > 0)
            r << falha(QStringLiteral("envios de rastreabilidade"), detalhe,
                       QStringLiteral("um supervisor os envia de novo pelo contador \"Falhas\" da tela "
                                      "da estação, depois de corrigir o que KOLMA_MAT.INTEGRACAO_LOG diz"));
        else if (tentados > 0 || pendentes > 10)
            r << falha(QStringLiteral("envios de rastreabilidade"), detalhe,
                       QStringLiteral("veja KOLMA_MAT.INTEGRACAO_LOG e o serviço ECOTRACE; uma estação "
                                      "aberta os envia"));
        else
            r << ok(QStringLiteral("envios de rastreabilidade"), detalhe);
    } catch (const AppError& e) {
        r << falha(QStringLiteral("envios de rastreabilidade"), e.message(),
                   QStringLiteral("confira a versão do banco"));
    }
    return r;
}

// Takes the connection from a bare login to a usable session: role, then version, then plant
// parameters. Each stage returns on its first failure, and executar reads the last result, so a
// new stage must keep its verdict as the last entry.
void VerificacaoEstacao::banco(Connection& c, int empresa, QList<Resultado>& r)
{
    const QString senha = InstallationSettings::rolePassword();
    try {
        // Asked with the login's own rights, before SET ROLE. It also precedes the test for an
        // empty password, so an error here is reported first even on an installation without one.
        const QString hash =
            Query(c, QStringLiteral("SELECT KOLMA.HASH_SENHA_PAPEL() HASH")).scalar().toString();
        if (senha.isEmpty()) {
            r << falha(
                QStringLiteral("senha do papel"), QStringLiteral("não configurada nesta instalação"),
                QStringLiteral("KOLMA_ROLE_PASSWORD, ou role_password_file em [database] de station.ini"));
            return;
        }
        // The comparison is made here from the two strings; no query in this method carries the
        // password.
        if (!SenhaPapel::confere(senha, hash)) {
            r << falha(QStringLiteral("senha do papel"), QStringLiteral("não confere com a da planta"),
                       QStringLiteral("use a senha do papel KOLMA_USER da planta"));
            return;
        }
        // The role belongs to the session, so the later queries on c, in the other methods too,
        // run with its rights. A login that is not a member of KOLMA_USER fails here and gets the
        // advice in the catch below.
        Query(c, QStringLiteral("SET ROLE KOLMA_USER")).exec();
        r << ok(QStringLiteral("senha do papel"), QStringLiteral("KOLMA_USER habilitado"));
    } catch (const AppError& e) {
        r << falha(QStringLiteral("senha do papel"), e.message(),
                   QStringLiteral("o login precisa do papel KOLMA_USER (kolma-planta operador)"));
        return;
    }
    try {
        // verificar reports a mismatch by throwing, so reaching the next line is the success; the
        // text shown there is the version this station requires.
        VersaoBanco::verificar(c);
        r << ok(QStringLiteral("versão do banco"), VersaoBanco::exigida());
    } catch (const AppError& e) {
        r << falha(QStringLiteral("versão do banco"), e.message(),
                   QStringLiteral("atualize o banco (upgrade-plant.sh) ou a estação para a mesma versão"));
        return;
    }
    try {
        Query(c, QStringLiteral("SELECT KOLMA.SET_NLS_PARAMETERS()")).exec();
        const QVariant tipo =
            Query(c, QStringLiteral("SELECT TIPO_SEQUENCIA_ABATE FROM KOLMA.CONFIG_KOLMA")).scalar();
        // A null and an empty text both count as a plant that has not been prepared, which is a
        // different remedy from the query itself failing below.
        if (tipo.isNull() || tipo.toString().isEmpty()) {
            r << falha(QStringLiteral("parâmetros da planta"),
                       QStringLiteral("Tipo Sequência Abate não informado"),
                       QStringLiteral("kolma-planta preparar %1").arg(empresa));
            return;
        }
        r << ok(QStringLiteral("parâmetros da planta"), QStringLiteral("empresa %1").arg(empresa));
    } catch (const AppError& e) {
        r << falha(QStringLiteral("parâmetros da planta"), e.message(),
                   QStringLiteral("kolma-planta pendencias %1").arg(empresa));
    }
}

// Adds the workstation's own line first, then its printers and its reader. Without a registered
// row there are no port names to test, so that line is then the only one. executar does not look
// at the outcome and goes on to the services either way.
void VerificacaoEstacao::dispositivos(Connection& c, int empresa, const QString& estacao, QList<Resultado>& r)
{
    const QString item = QStringLiteral("estação %1").arg(estacao);
    Query q(c, QStringLiteral("SELECT PORTA_IMPRESSORA_1, PORTA_IMPRESSORA_2, PORTA_LEITOR, TIPO_LEITOR, "
                              "TERMINAL_SEM_PORTA_SERIAL FROM KOLMA_PCP.PARAMETRO_BALANCA "
                              "WHERE CODIGO_EMPRESA = :empresa AND ESTACAO = :estacao"));
    q.bind(QStringLiteral("empresa"), empresa);
    q.bind(QStringLiteral("estacao"), estacao);
    try {
        q.exec();
    } catch (const AppError& e) {
        // No advice is given with this failure, so texto prints only the error message.
        r << falha(item, e.message(), QString());
        return;
    }
    if (!q.next()) {
        r << falha(
            item, QStringLiteral("não cadastrada na empresa %1").arg(empresa),
            QStringLiteral("kolma-planta estacao %1 %2 [--copiar-de OUTRA]").arg(empresa).arg(estacao));
        return;
    }
    r << ok(item, QStringLiteral("cadastrada na empresa %1").arg(empresa));
    const QString portas[] = {q.value(QStringLiteral("PORTA_IMPRESSORA_1")).toString(),
                              q.value(QStringLiteral("PORTA_IMPRESSORA_2")).toString()};
    const QString leitor = q.value(QStringLiteral("PORTA_LEITOR")).toString();
    // Both conditions are needed: a reader of type S on a terminal flagged as having no serial
    // port is treated as a keyboard reader. A null flag converts to 0 and so leaves the port in
    // use.
    const bool serial = q.value(QStringLiteral("TIPO_LEITOR")).toString() == QLatin1String("S") &&
                        q.value(QStringLiteral("TERMINAL_SEM_PORTA_SERIAL")).toInt() == 0;

    PrinterPorts impressoras;
    for (int i = 0; i < 2; ++i) {
        // Printer 1 is required and printer 2 optional: an empty first port is a failure, an empty
        // second port adds no line at all.
        if (portas[i].isEmpty()) {
            if (i == 0)
                r << falha(QStringLiteral("impressora 1"), QStringLiteral("sem porta"),
                           QStringLiteral("kolma-planta estacao %1 %2 --impressora1 PORTA")
                               .arg(empresa)
                               .arg(estacao));
            continue;
        }
        const QString nome = QStringLiteral("impressora %1 (%2)").arg(i + 1).arg(portas[i]);
        try {
            // Opened as a label job opens it (with the status query where [printer_status] asks
            // for one), then dropped without a byte.
            std::unique_ptr<PrinterPort> porta = impressoras.bind(portas[i]);
            porta->open();
            porta->discard();
            // The wording keeps the two levels of proof apart: "abre" says only that the port
            // could be opened, while the other text is used where a status query is configured for
            // it.
            r << ok(nome, PrinterPorts::consultaEstado(portas[i]) ? QStringLiteral("responde, estado ok")
                                                                  : QStringLiteral("abre"));
        } catch (const std::exception& e) {
            // The failure stays with this printer, so the loop goes on to the next one and the
            // reader is still checked.
            r << falha(
                nome, QString::fromUtf8(e.what()),
                QStringLiteral("confira [ports] %1 em station.ini, o cabo e a impressora").arg(portas[i]));
        }
    }
    if (!serial) {
        // A keyboard reader has no device to open, so it is reported as ok without a test.
        r << ok(QStringLiteral("leitor"), QStringLiteral("de teclado (sem porta serial)"));
        return;
    }
    // The row holds a port name; the device behind it comes from this installation's settings. An
    // empty answer gets advice of its own, since there is nothing to open yet.
    const QString dispositivo = InstallationSettings::portDevice(leitor);
    // Receives the probe's reason for a refusal and is shown after the device path.
    QString motivo;
    const QString nomeLeitor = QStringLiteral("leitor (%1)").arg(leitor);
    if (dispositivo.isEmpty())
        r << falha(nomeLeitor, QStringLiteral("porta sem dispositivo configurado"),
                   QStringLiteral("[ports] %1=/dev/serial/by-id/… em station.ini").arg(leitor));
    else if (SerialDeviceProbe::canOpenExclusively(dispositivo, &motivo))
        r << ok(nomeLeitor, dispositivo);
    else
        r << falha(
            nomeLeitor, dispositivo + QStringLiteral(": ") + motivo,
            QStringLiteral("confira o dispositivo, o grupo dialout do operador e se outro programa o usa"));
}

// Works in two passes: the queries first list which services apply, then each listed one is logged
// in to. A plant that uses neither gets no line, which is not a failure.
void VerificacaoEstacao::servicos(Connection& c, int empresa, QList<Resultado>& r)
{
    // ECOTRACE only where the plant registers it; the grading service where the company uses it.
    struct Servico {
        QString nome;
        // Here 0 means ECOTRACE; the value also picks the login method and the advice text below.
        int idApi = 0;
    };
    QList<Servico> servicos;
    try {
        // COUNT gives 0 rather than no row when nothing is registered, and UPPER makes the match
        // independent of how the name was typed.
        if (Query(c, QStringLiteral(
                         "SELECT COUNT(*) FROM KOLMA_MAT.INTEGRACAO_API WHERE UPPER(NOME) = 'ECOTRACE'"))
                .scalar()
                .toInt() > 0)
            servicos << Servico{QStringLiteral("serviço ECOTRACE"), 0};
        Query p(c, QStringLiteral("SELECT ID_API_CLASS_AUTO_CARCACA FROM KOLMA_PEC.PARAMETROS "
                                  "WHERE CODIGO_EMPRESA = :empresa AND UTILIZA_CLASS_AUTO_CARCACA = 2"));
        p.bind(QStringLiteral("empresa"), empresa);
        p.exec();
        if (p.next())
            servicos << Servico{QStringLiteral("serviço de classificação automática"),
                                p.value(QStringLiteral("ID_API_CLASS_AUTO_CARCACA")).toInt()};
    } catch (const AppError& e) {
        // One line replaces those of both services, even if ECOTRACE had already been put in the
        // list.
        r << falha(QStringLiteral("serviços"), e.message(), QString());
        return;
    }
    for (const Servico& s : std::as_const(servicos)) {
        // Each service has its own try, so a failed login to the first does not keep the second
        // from being tested.
        try {
            const TFMXAutenticacao autenticacao(c, empresa, QStringLiteral("ECOTRACE"), s.idApi);
            // Thrown inside the try so that a missing address ends in the same catch, whose advice
            // shows how to set the URL.
            if (autenticacao.BASEURL().trimmed().isEmpty())
                throw AppError(QStringLiteral("sem endereço"));
            TFMXEcoTrace cliente(QString(), portaServico(autenticacao.PORTA()));
            // The login methods take no arguments, so company, service id and connection have to
            // be set on the client before either is called.
            cliente.CodigoEmpresaAutenticacao = empresa;
            cliente.IdApiIntegracao = s.idApi;
            cliente.setSQLConexao(&c);
            if (s.idApi == 0)
                cliente.AutenticacaoExceptionEcoTraceMETODO();
            else
                cliente.AutenticacaoExceptionEcoTraceMETODO_IA();
            // Reached only when the login returned without throwing. Only the host is shown, not
            // the user or password.
            r << ok(s.nome, autenticacao.HOST() + QStringLiteral(", login aceito"));
        } catch (const AppError& e) {
            r << falha(
                s.nome, e.message(),
                QStringLiteral("kolma-planta servico %1 --url URL --usuario EMAIL --senha-stdin")
                    .arg(s.idApi == 0 ? QStringLiteral("rastreabilidade") : QStringLiteral("classificacao")));
        }
    }
}

QString VerificacaoEstacao::texto(const QList<Resultado>& resultados)
{
    QString out;
    for (const Resultado& x : resultados) {
        // Both prefixes are seven characters wide, so the item names line up whatever the outcome.
        out += (x.ok ? QStringLiteral("ok     ") : QStringLiteral("falha  ")) + x.item +
               QStringLiteral(": ") + x.detalhe;
        // A failure may come without advice, as from a failed query; it then ends after the
        // detail, with no dangling dash.
        if (!x.ok && !x.correcao.isEmpty())
            out += QStringLiteral(" — ") + x.correcao;
        out += QLatin1Char('\n');
    }
    return out;
}
