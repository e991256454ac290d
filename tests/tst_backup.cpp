// The plant's routine backup and its restore as plant IT runs them: db/backup-plant.sh writes
// files only their owner can read and keeps the newest; the plant and an operator's login are
// dropped, db/restore-plant.sh brings both back, and a station saves on the restored plant.
#include "data/Query.h"
#include "support/EstacaoSemTela.h"
#include "support/StrictWarnings.h"
#include "support/TestPlant.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <memory>

namespace {
struct Saida {
    int codigo = -1;
    QString texto;
};

Saida executar(const QString& script, const QStringList& argumentos)
{
    QProcess processo;
    processo.setProcessChannelMode(QProcess::MergedChannels);
    processo.start(qEnvironmentVariable("KOLMA_SOURCE_DIR") + QStringLiteral("/db/") + script, argumentos);
    Saida s;
    if (!processo.waitForFinished(300000)) {
        processo.kill();
        processo.waitForFinished();
    }
    s.codigo = processo.exitStatus() == QProcess::NormalExit ? processo.exitCode() : -1;
    s.texto = QString::fromUtf8(processo.readAll()).trimmed();
    return s;
}

// A statement on the server's maintenance database, as a superuser.
void noServidor(const QString& sql)
{
    QProcess psql;
    psql.setProcessChannelMode(QProcess::MergedChannels);
    psql.start(QStringLiteral("psql"), {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"),
                                        QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-d"),
                                        QStringLiteral("postgres"), QStringLiteral("-c"), sql});
    QVERIFY(psql.waitForFinished(60000));
    QVERIFY2(psql.exitCode() == 0, psql.readAll().constData());
}
} // namespace

class TestBackup : public QObject {
    Q_OBJECT

    QTemporaryDir pasta;
    std::unique_ptr<TestPlant> plant;

    QStringList arquivos(const QString& pastaCopias, const QString& filtro) const
    {
        return QDir(pastaCopias)
            .entryList({filtro}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(pasta.isValid());
        qputenv("ClientName", "ESTACAO01");
        plant = std::make_unique<TestPlant>();
        // The save alone, without chambers, as the line's benchmark runs it: the plant's own edit,
        // which the backup carries.
        plant->exec(QStringLiteral("UPDATE kolma_pec.parametros SET valida_classif_final_banda = 0, "
                                   "utiliza_end_class_final = 0, utiliza_apontamento_ocorrencia = 0 "
                                   "WHERE codigo_empresa = 1"));
    }
    void init() { failOnUnexpectedWarnings(); }
    void cleanupTestCase() { plant.reset(); }

    void backupDropRestoreAndSave()
    {
        const QString banco = plant->databaseName();
        const QString copias = pasta.filePath(QStringLiteral("copias"));
        // Twice, keeping one: the second run's files replace the first's.
        Saida s = executar(QStringLiteral("backup-plant.sh"), {banco, QStringLiteral("--dir"), copias});
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));
        const QStringList primeiros = arquivos(copias, QStringLiteral("*"));
        QCOMPARE(primeiros.size(), 2);
        QThread::msleep(1100); // the files are named by the second
        s = executar(QStringLiteral("backup-plant.sh"),
                     {banco, QStringLiteral("--dir"), copias, QStringLiteral("--keep"), QStringLiteral("1")});
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));
        const QStringList dumps = arquivos(copias, banco + QStringLiteral("-*.dump"));
        const QStringList papeis = arquivos(copias, QStringLiteral("roles-*.sql"));
        QCOMPARE(dumps.size(), 1);
        QCOMPARE(papeis.size(), 1);
        QCOMPARE(arquivos(copias, QStringLiteral("*")).size(), 2);
        QVERIFY(!primeiros.contains(dumps.constFirst()));
        // Password hashes and the services' passwords: the owner's alone.
        QCOMPARE((QFileInfo(copias).permissions() & 0x0077).toInt(), 0);
        for (const QString& nome : {dumps.constFirst(), papeis.constFirst()}) {
            const QFileInfo arquivo(QDir(copias).filePath(nome));
            QVERIFY2(arquivo.size() > 0, qPrintable(nome));
            QCOMPARE((arquivo.permissions() & 0x0077).toInt(), 0);
        }
        const QString dump = QDir(copias).filePath(dumps.constFirst());
        const QString roles = QDir(copias).filePath(papeis.constFirst());

        // An existing plant is never replaced unasked.
        s = executar(QStringLiteral("restore-plant.sh"), {banco, dump});
        QCOMPARE(s.codigo, 1);
        QVERIFY2(s.texto.contains(QStringLiteral("--replace")), qPrintable(s.texto));

        // The database server lost the plant and the operator's login.
        noServidor(QStringLiteral("DROP DATABASE %1 WITH (FORCE)").arg(banco));
        noServidor(QStringLiteral("DROP ROLE %1").arg(plant->operatorUser()));
        s = executar(QStringLiteral("restore-plant.sh"), {banco, dump, QStringLiteral("--roles"), roles});
        QVERIFY2(s.codigo == 0, qPrintable(s.texto));

        // The operator logs in with the restored password hash and the station saves half B of
        // the demo's record 9.
        EstacaoSemTela estacao(plant->serverName(), plant->operatorUser(), plant->operatorPassword());
        QCOMPARE(estacao.ler(QStringLiteral("0109"), QStringLiteral("B")), EstacaoSemTela::Resultado::Salva);
        QVERIFY2(estacao.tela.mensagens.isEmpty(), qPrintable(estacao.tela.mensagens.join(QLatin1Char('|'))));
        Connection& c = estacao.library.DBXConnection;
        QCOMPARE(Query(c, QStringLiteral("SELECT classificado_banda_b FROM kolma_pec.registro_abate "
                                         "WHERE id_registro_abate = 9"))
                     .scalar()
                     .toInt(),
                 1);
        // The plant's own edit came back with it.
        QCOMPARE(Query(c, QStringLiteral("SELECT utiliza_end_class_final FROM kolma_pec.parametros "
                                         "WHERE codigo_empresa = 1"))
                     .scalar()
                     .toInt(),
                 0);
        QCOMPARE(
            Query(c, QStringLiteral("SELECT count(*) FROM pg_database WHERE datname LIKE '%restaurando'"))
                .scalar()
                .toInt(),
            0);
    }
};

QTEST_GUILESS_MAIN(TestBackup)
#include "tst_backup.moc"
