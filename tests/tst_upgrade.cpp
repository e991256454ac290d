// Plant database versions: a plant built before versioned changes (tests/fixtures), upgraded in
// place by db/upgrade-plant.sh, compared object by object with a plant built new and row by row
// with itself; a second upgrade, a change failing half-way, a revert of the last change, the
// databases the upgrade refuses, and the station refusing a plant of another version. Real
// PostgreSQL, sqitch and psql.
#include "data/DbError.h"
#include "data/Global_Library.h"
#include "data/VersaoBanco.h"
#include "platform/FakeReaderPort.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "support/ModalWatcher.h"
#include "support/RecordingSoundPlayer.h"
#include "support/StrictWarnings.h"
#include "support/TestPlant.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {
QString sourceDir()
{
    const QString dir = qEnvironmentVariable("KOLMA_SOURCE_DIR");
    return dir.isEmpty() ? QDir::currentPath() : dir;
}

struct Saida {
    int codigo = -1;
    QString texto; // stdout and stderr together
};

// Runs a program to its end; the server comes from the libpq environment of the test run.
Saida executar(const QString& programa, const QStringList& argumentos, const QByteArray& entrada = {},
               const QStringList& ambienteExtra = {})
{
    QProcess processo;
    processo.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    for (const QString& par : ambienteExtra)
        ambiente.insert(par.section(QLatin1Char('='), 0, 0), par.section(QLatin1Char('='), 1));
    processo.setProcessEnvironment(ambiente);
    processo.start(programa, argumentos);
    if (!processo.waitForStarted())
        return {-1, programa + QStringLiteral(": não iniciou")};
    processo.write(entrada);
    processo.closeWriteChannel();
    processo.waitForFinished(600000);
    return {processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1,
            QString::fromUtf8(processo.readAll())};
}

// psql as the superuser of the run: the statements' output, unaligned, without headers.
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

Saida upgrade(const QString& banco, const QStringList& opcoes = {})
{
    return executar(sourceDir() + QStringLiteral("/db/upgrade-plant.sh"), QStringList{banco} << opcoes);
}

Saida sqitch(const QString& comando, const QString& banco, const QStringList& opcoes)
{
    // The first change records the role password's hash: any hash does for a schema.
    return executar(QStringLiteral("sqitch"),
                    QStringList{comando, QStringLiteral("--chdir"),
                                sourceDir() + QStringLiteral("/db/sqitch"), QStringLiteral("--db-name"),
                                banco}
                        << opcoes,
                    {}, {QStringLiteral("KOLMA_ROLE_HASH=$2b$08$naoseusanaoseusanaoseuu")});
}

// Every object of the plant's schemas as text: columns, constraints, indexes, routines (by their
// definition), views, triggers, collations, extensions and rights (an owner's implicit rights
// spelled out). Names come schema-qualified whatever the search_path.
const char* const kObjetos = R"SQL(
SET search_path = pg_catalog;
WITH esquemas AS (SELECT oid, nspname FROM pg_namespace WHERE nspname LIKE 'kolma%'),
direitos AS (
    SELECT a.objeto,
           string_agg(format('%s:%s:%s', coalesce(nullif(a.grantee::regrole::text, '-'), 'public'),
                             a.privilege_type, a.is_grantable), ','
                      ORDER BY a.grantee::regrole::text, a.privilege_type) AS texto
      FROM (SELECT 'rel ' || c.oid::regclass::text AS objeto,
                   (aclexplode(coalesce(c.relacl, acldefault(CASE WHEN c.relkind = 'S' THEN 's' ELSE 'r' END::"char",
                                                              c.relowner)))).*
              FROM pg_class c JOIN esquemas n ON n.oid = c.relnamespace
            UNION ALL
            SELECT 'fn ' || p.oid::regprocedure::text, (aclexplode(coalesce(p.proacl, acldefault('f', p.proowner)))).*
              FROM pg_proc p JOIN esquemas n ON n.oid = p.pronamespace
            UNION ALL
            SELECT 'schema ' || n.nspname, (aclexplode(coalesce(n.nspacl, acldefault('n', n.nspowner)))).*
              FROM pg_namespace n JOIN esquemas e ON e.oid = n.oid
            UNION ALL
            SELECT format('default %s %s', coalesce(n.nspname, '*'), d.defaclobjtype), (aclexplode(d.defaclacl)).*
              FROM pg_default_acl d LEFT JOIN pg_namespace n ON n.oid = d.defaclnamespace) a
     GROUP BY a.objeto)
SELECT linha FROM (
    SELECT format('column %s.%s %s %s %s %s', c.oid::regclass, a.attname, format_type(a.atttypid, a.atttypmod),
                  a.attnotnull, pg_get_expr(d.adbin, d.adrelid), a.attcollation::regcollation) AS linha
      FROM pg_attribute a
      JOIN pg_class c ON c.oid = a.attrelid JOIN esquemas n ON n.oid = c.relnamespace
      LEFT JOIN pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum
     WHERE a.attnum > 0 AND NOT a.attisdropped AND c.relkind IN ('r', 'v', 'p')
    UNION ALL
    SELECT format('relation %s %s', c.oid::regclass, c.relkind)
      FROM pg_class c JOIN esquemas n ON n.oid = c.relnamespace
    UNION ALL
    -- a restored dump spells a CHECK's casts its own way
    SELECT format('constraint %s %s %s', c.conrelid::regclass, c.conname,
                  CASE c.contype WHEN 'c' THEN regexp_replace(pg_get_constraintdef(c.oid), '::[a-z ]+(\[\])?|[() ]', '', 'g')
                                 ELSE pg_get_constraintdef(c.oid) END)
      FROM pg_constraint c JOIN esquemas n ON n.oid = c.connamespace
    UNION ALL
    SELECT 'index ' || pg_get_indexdef(i.indexrelid)
      FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid JOIN esquemas n ON n.oid = c.relnamespace
    UNION ALL
    SELECT format('function %s %s', p.oid::regprocedure, md5(pg_get_functiondef(p.oid)))
      FROM pg_proc p JOIN esquemas n ON n.oid = p.pronamespace
    UNION ALL
    SELECT format('view %s %s', c.oid::regclass, md5(pg_get_viewdef(c.oid)))
      FROM pg_class c JOIN esquemas n ON n.oid = c.relnamespace WHERE c.relkind = 'v'
    UNION ALL
    SELECT 'trigger ' || pg_get_triggerdef(t.oid)
      FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN esquemas n ON n.oid = c.relnamespace
     WHERE NOT t.tgisinternal
    UNION ALL
    SELECT format('collation %s.%s %s', n.nspname, c.collname, c.colliculocale)
      FROM pg_collation c JOIN esquemas n ON n.oid = c.collnamespace
    UNION ALL
    SELECT format('extension %s', extname) FROM pg_extension
    UNION ALL
    SELECT format('acl %s %s', objeto, texto) FROM direitos
) s ORDER BY linha;
)SQL";

QStringList objetos(const QString& banco)
{
    return psql(banco, QString::fromUtf8(kObjetos)).split(QLatin1Char('\n'));
}

// Without what only the demo plant adds (its date mover and its build day).
QStringList semDemo(QStringList linhas)
{
    linhas.removeIf([](const QString& l) { return l.contains(QLatin1String("demo_")); });
    return linhas;
}

// Every table of the plant with a digest of all its rows.
// Each table's row count and a digest of its rows, over the columns the reference database has
// (a later change may add a column: the rows that were there must still be there, unchanged).
QMap<QString, QString> linhas(const QString& banco, const QString& referencia = {})
{
    const QString colunas =
        psql(referencia.isEmpty() ? banco : referencia,
             QStringLiteral("SELECT format('%I.%I', c.table_schema, c.table_name), "
                            "string_agg(format('%I', c.column_name), ',' ORDER BY c.ordinal_position) "
                            "FROM information_schema.columns c JOIN pg_tables p "
                            "ON p.schemaname = c.table_schema AND p.tablename = c.table_name "
                            "WHERE c.table_schema LIKE 'kolma%' GROUP BY 1 ORDER BY 1"));
    QString sql;
    for (const QString& l : colunas.split(QLatin1Char('\n'))) {
        const QString t = l.section(QLatin1Char('|'), 0, 0);
        const QString c = l.section(QLatin1Char('|'), 1);
        sql += QStringLiteral(
                   "SELECT '%1', count(*), md5(string_agg(ROW(%2)::text, '|' ORDER BY ROW(%2)::text)) "
                   "FROM %1 t;\n")
                   .arg(t, c);
    }
    QMap<QString, QString> resumo;
    for (const QString& l : psql(banco, sql).split(QLatin1Char('\n')))
        resumo.insert(l.section(QLatin1Char('|'), 0, 0), l.section(QLatin1Char('|'), 1));
    return resumo;
}

QString registro(const QString& banco)
{
    return psql(banco, QStringLiteral("SELECT count(*) FROM sqitch.events"));
}

// A registry entry of a change this tree does not know: a plant upgraded by a newer tree.
// A plant of its own (with an operator login) copied from the given database of the server.
std::unique_ptr<TestPlant> copiaDe(const QString& banco)
{
    const QByteArray modelo = qgetenv("KOLMA_TEMPLATE_DB");
    qputenv("KOLMA_TEMPLATE_DB", banco.toUtf8());
    auto plant = std::make_unique<TestPlant>();
    qputenv("KOLMA_TEMPLATE_DB", modelo);
    return plant;
}

const char* const kMudancaFutura =
    "INSERT INTO sqitch.changes (change_id, change, project, committer_name, committer_email, planned_at, "
    "planner_name, planner_email) VALUES (md5('mudanca_futura'), 'mudanca_futura', 'kolma', 'ti', "
    "'ti@planta', now(), 'ti', 'ti@planta')";
} // namespace

class TestUpgrade : public QObject {
    Q_OBJECT

    QString fixture;                       // the plant built before versioned changes, restored
    QStringList objetosNovos;              // a plant built new by create-plant.sh (the template)
    QMap<QString, QString> linhasAntes;    // the fixture's rows
    std::unique_ptr<TestPlant> atualizada; // a copy of the fixture, upgraded by the tests below
    QStringList avulsos;                   // databases made here outside TestPlant

    QString novoBanco(const QString& nome)
    {
        QString banco = QStringLiteral("t_upgrade_%1_%2").arg(nome).arg(QCoreApplication::applicationPid());
        psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(banco));
        avulsos << banco;
        return banco;
    }

private Q_SLOTS:
    void initTestCase()
    {
        fixture = novoBanco(QStringLiteral("fixture"));
        QProcess gunzip;
        QProcess carga;
        gunzip.setStandardOutputProcess(&carga);
        carga.setProcessChannelMode(QProcess::MergedChannels);
        gunzip.start(QStringLiteral("gunzip"),
                     {QStringLiteral("-c"),
                      sourceDir() + QStringLiteral("/tests/fixtures/plant-before-versioning.sql.gz")});
        carga.start(QStringLiteral("psql"),
                    {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                     QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("--single-transaction"),
                     QStringLiteral("-d"), fixture});
        QVERIFY(gunzip.waitForFinished(120000));
        QVERIFY(carga.waitForFinished(300000));
        QVERIFY2(carga.exitCode() == 0 && gunzip.exitCode() == 0, carga.readAll().constData());
        // Its role password and its days are this run's; its database setting is not in a dump.
        psql(fixture,
             QStringLiteral(
                 "\\getenv senha KOLMA_ROLE_PASSWORD\n"
                 "UPDATE kolma.senha_papel SET hash = public.crypt(:'senha', public.gen_salt('bf', 8)) "
                 "WHERE papel = 'KOLMA_USER';\n"
                 "SELECT kolma.demo_atualizar_datas();\n"
                 "SELECT kolma.configurar_banco();"));
        linhasAntes = linhas(fixture);
        QVERIFY(linhasAntes.value(QStringLiteral("kolma_pec.registro_abate"))
                    .startsWith(QStringLiteral("8201|")));
        objetosNovos = objetos(qEnvironmentVariable("KOLMA_TEMPLATE_DB", "plant_template"));
    }
    void init() { failOnUnexpectedWarnings(); }
    void cleanupTestCase()
    {
        Global_Library = nullptr;
        atualizada.reset();
        for (const QString& banco : std::as_const(avulsos))
            psql(QStringLiteral("postgres"),
                 QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(banco));
    }

    void firstVersionIsFrozen()
    {
        // Plants built before versioned changes are adopted at the first change without running
        // it: what it would have built must never change. Every file under it, and only those,
        // carries its recorded digest.
        const QDir deploy(sourceDir() + QStringLiteral("/db/sqitch/deploy"));
        QFile somas(deploy.filePath(QStringLiteral("plant_baseline.sha256")));
        QVERIFY(somas.open(QIODevice::ReadOnly));
        QMap<QString, QString> registradas;
        while (!somas.atEnd()) {
            const QString l = QString::fromUtf8(somas.readLine()).trimmed();
            registradas.insert(l.section(QLatin1Char(' '), -1), l.section(QLatin1Char(' '), 0, 0));
        }
        QMap<QString, QString> presentes;
        QStringList arquivos{deploy.filePath(QStringLiteral("plant_baseline.sql"))};
        QDirIterator it(deploy.filePath(QStringLiteral("plant_baseline")), QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            arquivos << it.next();
        for (const QString& caminho : std::as_const(arquivos)) {
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::ReadOnly));
            presentes.insert(deploy.relativeFilePath(caminho),
                             QString::fromLatin1(
                                 QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex()));
        }
        QCOMPARE(presentes, registradas);
    }

    void stationRefusesAnotherVersion_data()
    {
        QTest::addColumn<bool>("doFixture");
        QTest::addColumn<QString>("ajuste");
        QTest::addColumn<QString>("encontrada");
        QTest::addColumn<QString>("conselho");
        QTest::newRow("plant built before versioned changes")
            << true << QString() << QStringLiteral("plant_baseline")
            << QStringLiteral("atualizar o banco (" KOLMA_INSTALL_DATADIR "/kolma/db/upgrade-plant.sh)");
        QTest::newRow("plant upgraded by a newer tree")
            << false << QString::fromLatin1(kMudancaFutura) << QStringLiteral("mudanca_futura")
            << QStringLiteral("esta estação não conhece");
    }
    void stationRefusesAnotherVersion()
    {
        QFETCH(bool, doFixture);
        QFETCH(QString, ajuste);
        QFETCH(QString, encontrada);
        QFETCH(QString, conselho);
        auto plant = doFixture ? copiaDe(fixture) : std::make_unique<TestPlant>();
        if (!ajuste.isEmpty())
            plant->exec(ajuste);
        QString erro;
        try {
            auto library = plant->openLibrary();
            Global_Library = nullptr;
        } catch (const DbError& e) {
            erro = e.message();
        }
        Global_Library = nullptr;
        // Both versions by name, and what to do, instead of the first statement that fails.
        QVERIFY2(
            erro.startsWith(QStringLiteral("O banco de dados da planta está na versão %1,").arg(encontrada)),
            qPrintable(erro));
        QVERIFY2(erro.contains(QStringLiteral("versão %1").arg(VersaoBanco::exigida())), qPrintable(erro));
        QVERIFY2(erro.contains(conselho), qPrintable(erro));
    }

    void refusesWhatItDoesNotRecognise_data()
    {
        QTest::addColumn<QString>("base"); // "" = an empty database, "fixture", "novo" = the template
        QTest::addColumn<QString>("ajuste");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("empty database")
            << QString() << QString() << QStringLiteral("não tem os objetos da planta");
        QTest::newRow("plant missing a table")
            << QStringLiteral("fixture") << QStringLiteral("DROP TABLE kolma_pec.carcaca_pesagem_ecotrace")
            << QStringLiteral("não corresponde à primeira versão da planta");
        QTest::newRow("plant newer than this tree")
            << QStringLiteral("novo") << QString::fromLatin1(kMudancaFutura)
            << QStringLiteral("tem mudanças que esta versão não conhece: mudanca_futura");
    }
    void refusesWhatItDoesNotRecognise()
    {
        QFETCH(QString, base);
        QFETCH(QString, ajuste);
        QFETCH(QString, motivo);
        std::unique_ptr<TestPlant> plant;
        QString banco;
        if (base.isEmpty()) {
            banco = novoBanco(QStringLiteral("vazio"));
        } else {
            plant = base == QLatin1String("fixture") ? copiaDe(fixture) : std::make_unique<TestPlant>();
            banco = plant->databaseName();
        }
        if (!ajuste.isEmpty())
            psql(banco, ajuste);
        const QStringList antes = objetos(banco);
        const QString registroAntes =
            psql(banco, QStringLiteral("SELECT to_regclass('sqitch.events') IS NOT NULL"));
        const Saida s = upgrade(banco);
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.texto.contains(motivo), qPrintable(s.texto));
        QVERIFY2(s.texto.contains(QStringLiteral("nada foi feito")), qPrintable(s.texto));
        QCOMPARE(objetos(banco), antes);
        QCOMPARE(psql(banco, QStringLiteral("SELECT to_regclass('sqitch.events') IS NOT NULL")),
                 registroAntes);
    }

    void failedChangeLeavesThePlantAsItWas()
    {
        // A tree whose last change fails half-way: the upgrade reverts what it deployed.
        QTemporaryDir arvore;
        QVERIFY(arvore.isValid());
        QCOMPARE(executar(QStringLiteral("cp"),
                          {QStringLiteral("-r"), sourceDir() + QStringLiteral("/db"), arvore.path()})
                     .codigo,
                 0);
        const QString projeto = arvore.filePath(QStringLiteral("db/sqitch"));
        const auto escrever = [&](const QString& nome, const QByteArray& texto, QIODevice::OpenMode modo) {
            QFile f(projeto + QLatin1Char('/') + nome);
            QVERIFY(f.open(modo));
            f.write(texto);
        };
        escrever(QStringLiteral("sqitch.plan"),
                 "quebrada 2026-12-15T12:00:00Z Teste <teste@localhost> # fails half-way\n",
                 QIODevice::Append);
        escrever(QStringLiteral("deploy/quebrada.sql"),
                 "BEGIN;\nCREATE TABLE kolma.temporaria (x integer);\nSELECT 1 / 0;\nCOMMIT;\n",
                 QIODevice::WriteOnly);
        escrever(QStringLiteral("revert/quebrada.sql"), "BEGIN;\nDROP TABLE kolma.temporaria;\nCOMMIT;\n",
                 QIODevice::WriteOnly);
        escrever(QStringLiteral("verify/quebrada.sql"), "BEGIN;\nROLLBACK;\n", QIODevice::WriteOnly);

        auto plant = copiaDe(fixture);
        const QString banco = plant->databaseName();
        const QStringList antes = objetos(banco);
        const Saida s = executar(arvore.filePath(QStringLiteral("db/upgrade-plant.sh")), {banco});
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.texto.contains(QStringLiteral("as mudanças desta execução foram revertidas")),
                 qPrintable(s.texto));
        QCOMPARE(objetos(banco), antes);
        QCOMPARE(linhas(banco), linhasAntes);
        // The first version stays recorded: the plant holds it.
        QCOMPARE(psql(banco, QStringLiteral("SELECT string_agg(change, ',') FROM sqitch.changes")),
                 QStringLiteral("plant_baseline"));
    }

    void upgradesAPlantBuiltBeforeVersioning()
    {
        atualizada = copiaDe(fixture);
        const QString banco = atualizada->databaseName();
        // --status tells what would change and changes nothing.
        Saida s = upgrade(banco, {QStringLiteral("--status")});
        QCOMPARE(s.codigo, 0);
        QVERIFY2(s.texto.contains(QStringLiteral("+ %1").arg(VersaoBanco::exigida())), qPrintable(s.texto));
        QCOMPARE(psql(banco, QStringLiteral("SELECT to_regnamespace('sqitch') IS NULL")),
                 QStringLiteral("t"));

        s = upgrade(banco);
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));
        QVERIFY2(s.texto.contains(QStringLiteral("registrada a versão plant_baseline")), qPrintable(s.texto));
        QVERIFY2(s.texto.contains(QStringLiteral("atualizado para a versão %1").arg(VersaoBanco::exigida())),
                 qPrintable(s.texto));
        // The inspection number the upgrade added is empty: plant IT is told how to enter it.
        QVERIFY2(s.texto.contains(
                     QStringLiteral("empresa 1 sem número SIF: kolma-planta -d %1 sif 1 NUMERO").arg(banco)),
                 qPrintable(s.texto));
        // Every object a new plant has, as a new plant has it; every row still there, unchanged.
        QCOMPARE(objetos(banco), objetosNovos);
        const QMap<QString, QString> depois = linhas(banco, fixture);
        for (auto it = linhasAntes.cbegin(); it != linhasAntes.cend(); ++it)
            QCOMPARE(depois.value(it.key()), it.value());
    }

    void secondUpgradeDoesNothing()
    {
        QVERIFY(atualizada);
        const QString banco = atualizada->databaseName();
        const QString eventos = registro(banco);
        const QMap<QString, QString> antes = linhas(banco);
        const Saida s = upgrade(banco);
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));
        QVERIFY2(s.texto.contains(QStringLiteral("nada a fazer")), qPrintable(s.texto));
        QCOMPARE(registro(banco), eventos);
        QCOMPARE(linhas(banco), antes);
        QCOMPARE(objetos(banco), objetosNovos);
    }

    void stationSavesOnTheUpgradedPlant()
    {
        QVERIFY(atualizada);
        atualizada->exec(QStringLiteral("UPDATE kolma_pec.parametros SET utiliza_end_class_final = 1"));
        qputenv("ClientName", "ESTACAO01");
        RecordingSoundPlayer sons;
        auto library = atualizada->openLibrary();
        library->SetEmpresa(1);
        {
            TF_ClassificacaoFinal form;
            form.setComPortLeitor(std::make_unique<FakeReaderPort>());
            form.show();
            QVERIFY(QTest::qWaitFor([&] { return form.inicioConcluido(); }, 15000));
            form.TimerFocoAutomatico->stop();
            int etiquetas = 0;
            form.gravacao().imprimeEtiquetas = [&](const QString&, const QString&) { ++etiquetas; };
            QStringList mensagens;
            ModalWatcher watcher([&](QWidget* dialogo) {
                mensagens << ModalWatcher::describe(dialogo).message;
                ModalWatcher::accept(dialogo);
            });
            // Record 9 of today: half A classified before the upgrade, half B now.
            const QString hoje =
                atualizada->scalar(QStringLiteral("SELECT to_char(CURRENT_DATE, 'DDMMYYYY')")).toString();
            form.DBEditEnderecamento->setText(QStringLiteral("C01-T01"));
            form.EditCracha->setText(QStringLiteral("0109") + hoje + QStringLiteral("B"));
            form.B_GravaClick();
            QCOMPARE(mensagens, QStringList());
            QCOMPARE(etiquetas, 1);
        }
        QCOMPARE(
            atualizada
                ->scalar(QStringLiteral("SELECT concat_ws('|', classificado, classificado_banda_b, "
                                        "ultima_banda_classificada, id_endereco_almoxarifado_b IS NOT NULL) "
                                        "FROM kolma_pec.registro_abate WHERE id_registro_abate = 9"))
                .toString(),
            QStringLiteral("1|1|B|t"));
        Global_Library = nullptr;
    }

    void revertOfTheLastChangeLeavesThePreviousVersion()
    {
        QVERIFY(atualizada);
        const QString banco = atualizada->databaseName();
        // A plant built new at the previous change: the schema the revert must leave.
        const QString anterior = novoBanco(QStringLiteral("anterior"));
        Saida s =
            sqitch(QStringLiteral("deploy"), anterior, {QStringLiteral("--to"), QStringLiteral("@HEAD^")});
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));
        const QMap<QString, QString> antes = linhas(banco, anterior);
        s = sqitch(QStringLiteral("revert"), banco,
                   {QStringLiteral("-y"), QStringLiteral("--to"), QStringLiteral("@HEAD^")});
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));
        QCOMPARE(semDemo(objetos(banco)), semDemo(objetos(anterior)));
        // The tables and columns the reverted change did not make keep every row.
        const QMap<QString, QString> depois = linhas(banco, anterior);
        for (auto it = depois.cbegin(); it != depois.cend(); ++it)
            QCOMPARE(it.value(), antes.value(it.key()));
        // And the upgrade brings it forward again.
        s = upgrade(banco);
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));
        QCOMPARE(objetos(banco), objetosNovos);
    }
};

QTEST_MAIN(TestUpgrade)
#include "tst_upgrade.moc"
