// The plant's administration command (db/kolma-planta.sh) on an empty plant that create-plant.sh
// made without the demo: what it lists as missing, the command alone making a plant on which a
// station starts, saves and prints, a second run changing nothing, values kept literally, passwords
// never taken from the command line, and the databases it refuses untouched. Real PostgreSQL, psql,
// sqitch; the station offscreen.
#include "data/Global_Library.h"
#include "platform/FakeReaderPort.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "support/ModalWatcher.h"
#include "support/RecordingSoundPlayer.h"
#include "support/StrictWarnings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {
// Runs the plant's shell command as a child process on a database made for this run and judges it
// by exit code, printed text and the rows it leaves. executar() starts a program and collects its
// output, psql() runs SQL and stops the whole run on an error, and planta() adds the database name
// to the command's arguments. configurar() performs the complete set-up, and dadosDaPlanta() turns
// the station tables into text so that two moments can be compared. One test then opens the real
// station on the result, inside the test process, and saves a carcass.
QString sourceDir()
{
    const QString dir = qEnvironmentVariable("KOLMA_SOURCE_DIR");
    return dir.isEmpty() ? QDir::currentPath() : dir;
}

// The code stays -1 when the program did not start or crashed, so it cannot be mistaken for an
// exit code the program chose.
struct Saida {
    int codigo = -1;
    QString texto; // stdout and stderr together
};

// Feeds the whole input at once and returns both output channels in the order they were written,
// so a failure report shows error lines next to the step that caused them. The wait allows five
// minutes, enough for a complete schema to be deployed.
Saida executar(const QString& programa, const QStringList& argumentos, const QByteArray& entrada = {})
{
    QProcess processo;
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(programa, argumentos);
    if (!processo.waitForStarted())
        return {-1, programa + QStringLiteral(": não iniciou")};
    processo.write(entrada);
    // Closing the channel gives the child its end of input. psql reads its script from there and
    // would otherwise keep waiting for more SQL.
    processo.closeWriteChannel();
    processo.waitForFinished(300000);
    // After a crash QProcess has no valid exit code, so -1 is reported instead.
    return {processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1,
            QString::fromUtf8(processo.readAll())};
}

// The SQL goes in through standard input. Without ON_ERROR_STOP psql would carry on after a failed
// statement and still exit with 0. The option -X skips the user's own psql settings, and -At
// prints bare values, so a row of two columns reads 1|2 and can be compared directly.
QString psql(const QString& banco, const QString& sql)
{
    const Saida s =
        executar(QStringLiteral("psql"),
                 {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-At"), QStringLiteral("-v"),
                  QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"), banco},
                 sql.toUtf8());
    if (s.codigo != 0)
        qFatal("psql on %s failed: %s\n%s", qPrintable(banco), qPrintable(s.texto), qPrintable(sql));
    return s.texto.trimmed();
}

// What the earlier points of the line and the wider plant application write: reference lists, a
// lot, yesterday's last classified carcass (the station's presets) and today's carcass 0101.
const char* const kLinha = R"SQL(
INSERT INTO kolma_pec.genero (id_genero, descricao, sexo) VALUES (1, 'MACHO CASTRADO', 'M');
INSERT INTO kolma_pec.especie_gado (id_especie_gado, descricao, id_genero, sexo) VALUES (1, 'BOI', 1, 'M');
INSERT INTO kolma_pec.tipificacao_gado (id_tipificacao_gado, descricao, sigla) VALUES (1, 'MERCADO INTERNO', 'MI');
INSERT INTO kolma_pec.qualidade_carcaca (id_qualidade_carcaca, descricao) VALUES (1, 'PADRAO');
INSERT INTO kolma_pec.tipificacao_carcaca (id_tipificacao_carcaca, descricao, sigla) VALUES (1, 'CONVEXA', 'C');
INSERT INTO kolma_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, data_compra) VALUES (1, 1, CURRENT_DATE - 3);
INSERT INTO kolma_pec.item_ordem_compra_gado (id_ordem_compra_gado, id_especie_gado, quantidade) VALUES (1, 1, 2);
INSERT INTO kolma_pec.lote_abate (id_lote_abate, codigo_empresa, numero_lote, sequencia, data_abate, id_ordem_compra_gado)
VALUES (1, 1, 90, 1, CURRENT_DATE - 1, 1), (2, 1, 101, 1, CURRENT_DATE, 1);
INSERT INTO kolma_pec.registro_abate (id_registro_abate, codigo_empresa, data_abate, id_lote_abate, sequencia_abate,
                                      cracha, sexo, id_especie, id_tipificacao, id_qualidade, id_tipificacao_carcaca,
                                      classificado, classificado_banda_b)
VALUES (1, 1, CURRENT_DATE - 1, 1, 1, '0100/1', 'M', 1, 1, 1, 1, 1, 1),
       (2, 1, CURRENT_DATE, 2, 1, '0101/1', 'M', 1, NULL, NULL, NULL, 0, 0);
)SQL";
} // namespace

// Qt Test runs the slots in the order they are declared, and these tests lean on it. The first
// needs the plant still empty, the second fills it through configurar(), and the later ones
// compare with or change what that left. Moving or running one alone can therefore change its
// outcome.
class TestPlanta : public QObject {
    Q_OBJECT

    QTemporaryDir pasta;
    QString banco;
    QString login;
    QString senha;
    // Databases made by the refusal test. A name is added before its database is created, so the
    // clean-up drops it even when the test stops half way.
    QStringList bancosExtras;

    Saida planta(const QStringList& argumentos, const QByteArray& entrada = {}, const QString& noBanco = {})
    {
        return executar(sourceDir() + QStringLiteral("/db/kolma-planta.sh"),
                        QStringList{QStringLiteral("-d"), noBanco.isEmpty() ? banco : noBanco} << argumentos,
                        entrada);
    }

    // The station data the command writes, as text, to compare runs.
    QString dadosDaPlanta()
    {
        // Rows are cast to text and sorted on that text, so the order in which PostgreSQL returns
        // them makes no difference. An empty table gives NULL, which psql prints as an empty line.
        // A column that took a new value on each run of the command would show up here as a
        // change.
        QStringList partes;
        for (const char* tabela :
             {"kolma.config_kolma", "kolma_fis.empresa", "kolma_pec.parametros",
              "kolma_pcp.parametro_balanca", "kolma_mat.integracao_api", "kolma_mat.integracao_recurso",
              "kolma_ven.layout_exp", "kolma_rh.funcionario"})
            partes << psql(banco,
                           QStringLiteral("SELECT string_agg(t::text, E'\\n' ORDER BY t::text) FROM %1 t")
                               .arg(QLatin1String(tabela)));
        return partes.join(QLatin1Char('\n'));
    }

    // The set-up a plant's IT runs once: no SQL by hand.
    void configurar()
    {
        // Each step is an argument list with the bytes for standard input. The two passwords
        // travel that way, ended by a newline, and the other steps send nothing. The station is
        // registered as estacao01 in lower case, while the later checks and the station itself use
        // ESTACAO01, so the command has to treat both as the same workstation.
        const QList<QPair<QStringList, QByteArray>> passos = {
            {{QStringLiteral("preparar"), QStringLiteral("1"), QStringLiteral("--nome"),
              QStringLiteral("FRIGORIFICO NOVO LTDA"), QStringLiteral("--identificacao"),
              QStringLiteral("E")},
             {}},
            {{QStringLiteral("estacao"), QStringLiteral("1"), QStringLiteral("estacao01"),
              QStringLiteral("--impressora1"), QStringLiteral("LPT1"), QStringLiteral("--teclado")},
             {}},
            {{QStringLiteral("sif"), QStringLiteral("1"), QStringLiteral("4321")}, {}},
            {{QStringLiteral("servico"), QStringLiteral("rastreabilidade"), QStringLiteral("--url"),
              QStringLiteral("http://127.0.0.1:9"), QStringLiteral("--usuario"),
              QStringLiteral("ti@planta.invalid"), QStringLiteral("--senha-stdin")},
             QByteArrayLiteral("senha-do-servico\n")},
            {{QStringLiteral("operador"), login, QStringLiteral("--senha-stdin"), QStringLiteral("--empresa"),
              QStringLiteral("1")},
             senha.toUtf8() + '\n'},
        };
        for (const auto& [argumentos, entrada] : passos) {
            const Saida s = planta(argumentos, entrada);
            // QVERIFY2 returns from this helper only, so the remaining steps are skipped but the
            // calling test goes on to its next line, already marked as failed.
            QVERIFY2(s.codigo == 0, qPrintable(argumentos.join(' ') + QLatin1Char('\n') + s.texto));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(pasta.isValid());
        // Both the database and the login role get this suffix, since both names are shared by the
        // whole server. Process 4711 with the random number 52 gives planta_4711_52.
        const QString sufixo = QStringLiteral("%1_%2")
                                   .arg(QCoreApplication::applicationPid())
                                   .arg(QRandomGenerator::global()->bounded(100000));
        banco = QStringLiteral("planta_") + sufixo;
        login = QStringLiteral("op_planta_") + sufixo;
        // The password holds both kinds of quote and a space, so a place that pastes it into a
        // shell line, an SQL literal or a connection string without quoting it breaks the test.
        senha = QStringLiteral("Senha'De\"Teste ") + sufixo;
        const Saida s =
            executar(sourceDir() + QStringLiteral("/db/create-plant.sh"), {banco, QStringLiteral("--drop")});
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));
    }
    void init() { failOnUnexpectedWarnings(); }
    void cleanupTestCase()
    {
        // A named list: a range-for over "QStringList(...) << x" reads a destroyed temporary.
        const QStringList bancos = QStringList(bancosExtras) << banco;
        // The databases go before the role because PostgreSQL refuses to drop a role that still
        // owns objects or holds rights. The connection is to postgres, as a database cannot be
        // dropped from within, and FORCE ends sessions that a failed test left open.
        for (const QString& b : bancos)
            psql(QStringLiteral("postgres"),
                 QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(b));
        psql(QStringLiteral("postgres"), QStringLiteral("DROP ROLE IF EXISTS \"%1\"").arg(login));
    }

    void emptyPlantListsWhatIsMissing()
    {
        const Saida s =
            planta({QStringLiteral("pendencias"), QStringLiteral("1"), QStringLiteral("ESTACAO01")});
        QCOMPARE(s.codigo, 1);
        // The two spaces after falta are part of the printed column layout, and ok is followed by
        // more of them, so a change in the command's alignment has to be repeated here.
        for (const char* falta :
             {"falta  Tipo Sequência Abate", "falta  empresa 1 cadastrada", "falta  número SIF",
              "falta  layout de etiqueta", "falta  estação ESTACAO01"})
            QVERIFY2(s.texto.contains(QString::fromUtf8(falta)), qPrintable(s.texto));
        QVERIFY2(s.texto.contains(QStringLiteral("ok     senha do papel KOLMA_USER")), qPrintable(s.texto));
    }

    void commandAloneMakesAPlantWhereAStationSaves()
    {
        configurar();
        const Saida pendencias =
            planta({QStringLiteral("pendencias"), QStringLiteral("1"), QStringLiteral("ESTACAO01")});
        QVERIFY2(pendencias.codigo == 0 && pendencias.texto.contains(QStringLiteral("nada falta")),
                 qPrintable(pendencias.texto));
        // The operator's password was made into a verifier by the command, never sent in the clear.
        QVERIFY(psql(banco, QStringLiteral("SELECT rolpassword LIKE 'SCRAM-SHA-256$4096:%' FROM pg_authid "
                                           "WHERE rolname = '%1'")
                                .arg(login)) == QLatin1String("t"));

        psql(banco, QString::fromUtf8(kLinha));
        // LPT1 is mapped to an ordinary file, so the label the station prints can be read back at
        // the end.
        const QString impressora = pasta.filePath(QStringLiteral("LPT1.prn"));
        {
            // The block ends the life of the QSettings object, which writes its values out when
            // destroyed, so the file is complete before the station looks at it.
            QSettings ini(pasta.filePath(QStringLiteral("station.ini")), QSettings::IniFormat);
            ini.setValue(QStringLiteral("ports/LPT1"), impressora);
        }
        // The environment is set before the library and the form exist, so whatever they read from
        // it while being built already sees these values.
        qputenv("KOLMA_SETTINGS", QFile::encodeName(pasta.filePath(QStringLiteral("station.ini"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(pasta.path()));
        qputenv("ClientName", "ESTACAO01");
        RecordingSoundPlayer sons;
        auto library = std::make_unique<TGlobal_Library>();
        Global_Library = library.get();
        Connection& sessao = library->DBXConnection;
        // Host and port are added only when the variables are set. The psql child processes take
        // the same variables from libpq, so the station and the checks reach the same server.
        QString servidor = QStringLiteral("dbname=") + banco;
        if (!qEnvironmentVariable("PGHOST").isEmpty())
            servidor += QStringLiteral(" host=") + qEnvironmentVariable("PGHOST");
        if (!qEnvironmentVariable("PGPORT").isEmpty())
            servidor += QStringLiteral(" port=") + qEnvironmentVariable("PGPORT");
        sessao.setDatabase(servidor);
        sessao.setUserName(login);
        sessao.setPassword(senha);
        sessao.setParam(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
        sessao.open();
        library->SetEmpresa(1);
        QStringList mensagens;
        {
            // The form lives in its own block, so it is gone before the global library it works
            // with is destroyed.
            TF_ClassificacaoFinal form;
            form.setComPortLeitor(std::make_unique<FakeReaderPort>());
            // Every dialog is accepted and its message kept. The list is declared outside the
            // block because it is filled through a reference and compared after each save.
            ModalWatcher watcher([&](QWidget* dialogo) {
                mensagens << ModalWatcher::describe(dialogo).message;
                ModalWatcher::accept(dialogo);
            });
            form.show();
            // Start-up goes on after show() returns, so the test waits up to 15 seconds for it
            // before touching the form.
            QVERIFY(QTest::qWaitFor([&] { return form.inicioConcluido(); }, 15000));
            QVERIFY2(mensagens.isEmpty(), qPrintable(mensagens.join('\n')));
            form.TimerFocoAutomatico->stop();
            {
                // With its signals blocked the box is unticked without running what is connected
                // to it.
                const QSignalBlocker quieto(form.CheckBoxEtiqueta);
                form.CheckBoxEtiqueta->setChecked(false);
            }
            // The day comes from the database, as the carcass rows were inserted with
            // CURRENT_DATE. The scanned code is the badge 0101, eight digits of date and the
            // letter of the half, 13 characters in all.
            const QString hoje = psql(banco, QStringLiteral("SELECT to_char(CURRENT_DATE, 'DDMMYYYY')"));
            // Each save leaves one line in the station's log: half, address, labels and their ports.
            QTest::ignoreMessage(QtInfoMsg,
                                 QRegularExpression(QStringLiteral(
                                     "^gravado: crachá 0101\\S* banda A endereço - etiquetas LPT1 peças "
                                     "1,2,3 x1 em \\d+ ms$")));
            form.EditCracha->setText(QStringLiteral("0101") + hoje + QStringLiteral("A"));
            form.B_GravaClick();
            QVERIFY2(mensagens.isEmpty(), qPrintable(mensagens.join('\n')));

            // A printer without its device: the operator is told, the log names the port and the
            // label, and the half stays saved.
            {
                // The mapping changes while the station is running, and the very next save has to
                // find the new device.
                QSettings ini(pasta.filePath(QStringLiteral("station.ini")), QSettings::IniFormat);
                ini.setValue(QStringLiteral("ports/LPT1"), QStringLiteral("/dev/kolma-nao-existe"));
            }
            // ignoreMessage also acts as a check: a test fails when an expected message does not
            // arrive. The log must therefore name the port, the badge and the half of the label
            // that was lost.
            QTest::ignoreMessage(
                QtInfoMsg, QRegularExpression(
                               QStringLiteral("^etiqueta não impressa: porta LPT1 crachá 0101 banda B - ")));
            // Nothing but blanks may stand between etiquetas and em, which shows that half B was
            // saved without a printed label.
            QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                                "^gravado: crachá 0101\\S* banda B .* etiquetas\\s+em ")));
            form.EditCracha->setText(QStringLiteral("0101") + hoje + QStringLiteral("B"));
            form.B_GravaClick();
            QCOMPARE(mensagens.size(), 1);
        }
        Global_Library = nullptr;
        library.reset();
        // Record 2 started unclassified, with no quality and no carcass type. Now both halves are
        // classified, B was the last, and quality and type hold the 1 of yesterday's carcass. The
        // final 1 is the printed mark, set although half B lost its label.
        QCOMPARE(psql(banco, QStringLiteral(
                                 "SELECT concat_ws('|', classificado, classificado_banda_b, "
                                 "ultima_banda_classificada, id_qualidade, id_tipificacao_carcaca, imprimiu) "
                                 "FROM kolma_pec.registro_abate WHERE id_registro_abate = 2")),
                 QStringLiteral("1|1|B|1|1|1"));
        // The plant's default label, on the workstation's printer, with the inspection number.
        QFile etiquetas(impressora);
        QVERIFY(etiquetas.open(QIODevice::ReadOnly));
        const QByteArray zpl = etiquetas.readAll();
        // Half A printed pieces 1, 2 and 3 with one copy each, and half B added nothing, hence
        // three labels.
        QCOMPARE(zpl.count("^XA"), 3);
        QVERIFY2(zpl.contains("FRIGORIFICO NOVO LTDA  SIF 4321"), zpl.constData());
    }

    void secondRunChangesNothing()
    {
        // The snapshot is taken on a plant that is already set up, so the same steps meet their
        // own earlier rows and must neither add nor alter one.
        const QString antes = dadosDaPlanta();
        configurar();
        // A service's password stays as it was when a run does not give one.
        const Saida s = planta({QStringLiteral("servico"), QStringLiteral("rastreabilidade"),
                                QStringLiteral("--url"), QStringLiteral("http://127.0.0.1:9"),
                                QStringLiteral("--usuario"), QStringLiteral("ti@planta.invalid")});
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));
        QCOMPARE(dadosDaPlanta(), antes);
    }

    void optionsChangeOnlyWhatTheyNameAndAreKeptLiterally()
    {
        // Pasted into SQL text, this name would close its literal and empty the parameter table.
        // It has to come back from the database character for character.
        const QString nome = QStringLiteral("X'); DELETE FROM kolma_pec.parametros; --");
        Saida s = planta({QStringLiteral("preparar"), QStringLiteral("1"), QStringLiteral("--nome"), nome,
                          QStringLiteral("--etiquetas"), QStringLiteral("2")});
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));
        // What the run left is printed by key.
        QVERIFY2(s.texto.contains(QStringLiteral("etiquetas = 2")), qPrintable(s.texto));
        // The name and the 2 come from this run. The E and the 4321 were set by configurar() and
        // were not named now, so they must still be there.
        QCOMPARE(psql(banco, QStringLiteral(
                                 "SELECT concat_ws('|', e.razao_social, p.quantidade_etiquetas, "
                                 "p.metodo_identifica_animal_abate, e.numero_sif) FROM "
                                 "kolma_fis.empresa e JOIN kolma_pec.parametros p USING (codigo_empresa)")),
                 nome + QStringLiteral("|2|E|4321"));
        // A key the command does not know, or a value of the wrong kind: nothing is written.
        const QString antes = dadosDaPlanta();
        for (const QStringList& recusado :
             {QStringList{QStringLiteral("--cor"), QStringLiteral("azul")},
              QStringList{QStringLiteral("--etiquetas"), QStringLiteral("duas")},
              QStringList{QStringLiteral("--layout"), QStringLiteral("999")}}) {
            s = planta(QStringList{QStringLiteral("preparar"), QStringLiteral("1")} << recusado);
            QVERIFY2(s.codigo != 0, qPrintable(recusado.join(' ')));
        }
        QCOMPARE(dadosDaPlanta(), antes);
    }

    void passwordsNeverFromTheCommandLine_data()
    {
        QTest::addColumn<QStringList>("argumentos");
        QTest::newRow("operator") << QStringList{QStringLiteral("operador"), QStringLiteral("outro"),
                                                 QStringLiteral("--senha"), QStringLiteral("x")};
        QTest::newRow("service") << QStringList{
            QStringLiteral("servico"),   QStringLiteral("classificacao"),
            QStringLiteral("--url"),     QStringLiteral("http://127.0.0.1:9"),
            QStringLiteral("--usuario"), QStringLiteral("a@b.invalid"),
            QStringLiteral("--senha"),   QStringLiteral("x")};
        // A new login or service without a password at all.
        QTest::newRow("new operator without one")
            << QStringList{QStringLiteral("operador"), QStringLiteral("outro")};
        QTest::newRow("new service without one")
            << QStringList{QStringLiteral("servico"),   QStringLiteral("classificacao"),
                           QStringLiteral("--url"),     QStringLiteral("http://127.0.0.1:9"),
                           QStringLiteral("--usuario"), QStringLiteral("a@b.invalid")};
    }
    void passwordsNeverFromTheCommandLine()
    {
        QFETCH(QStringList, argumentos);
        const QString antes = dadosDaPlanta();
        const Saida s = planta(argumentos);
        QVERIFY2(s.codigo != 0, qPrintable(s.texto));
        // The text must speak of the password; otherwise the command could have refused the
        // arguments for some other reason and the row would still pass.
        QVERIFY2(s.texto.contains(QStringLiteral("senha")), qPrintable(s.texto));
        QCOMPARE(dadosDaPlanta(), antes);
        QCOMPARE(psql(banco, QStringLiteral("SELECT count(*) FROM pg_roles WHERE rolname = 'outro'")),
                 QStringLiteral("0"));
    }

    void refusesWhatIsNotAPlantOfItsVersion_data()
    {
        QTest::addColumn<QString>("qual");
        QTest::addColumn<QString>("mensagem");
        QTest::newRow("not a plant") << QStringLiteral("vazio") << QStringLiteral("não é um banco de planta");
        QTest::newRow("another version") << QStringLiteral("anterior") << QStringLiteral("está na versão");
    }
    void refusesWhatIsNotAPlantOfItsVersion()
    {
        QFETCH(QString, qual);
        QFETCH(QString, mensagem);
        const QString outro = banco + QLatin1Char('_') + qual;
        // The name is noted before the database exists, so a failure further down still leaves it
        // to the clean-up.
        bancosExtras << outro;
        psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE \"%1\"").arg(outro));
        if (qual == QLatin1String("anterior")) {
            // The first change records the role password's hash: any hash does for a schema.
            qputenv("KOLMA_ROLE_HASH", "$2b$08$naoseusanaoseusanaoseuu");
            // In sqitch @HEAD^ is the change before the last one of the plan, so this schema is a
            // genuine plant that lacks just the newest change.
            const Saida s = executar(QStringLiteral("sqitch"),
                                     {QStringLiteral("deploy"), QStringLiteral("--chdir"),
                                      sourceDir() + QStringLiteral("/db/sqitch"), QStringLiteral("--db-name"),
                                      outro, QStringLiteral("--to"), QStringLiteral("@HEAD^")});
            QVERIFY2(s.codigo == 0, qPrintable(s.texto));
        }
        const Saida s = planta({QStringLiteral("preparar"), QStringLiteral("1")}, {}, outro);
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.texto.contains(mensagem), qPrintable(s.texto));
        // Nothing written: no plant objects, or the older plant's station data still empty.
        const QString sql =
            qual == QLatin1String("anterior")
                ? QStringLiteral("SELECT count(*) FROM kolma.config_kolma")
                : QStringLiteral("SELECT count(*) FROM pg_namespace WHERE nspname LIKE 'kolma%'");
        QCOMPARE(psql(outro, sql), QStringLiteral("0"));
    }
};

QTEST_MAIN(TestPlanta)
#include "tst_planta.moc"
