/*
 * Builds and tears down what the station's tests share, in a fixed order. initTestCase() points
 * the environment at a temporary folder before it creates the plant and the library; init() and
 * cleanup() bracket one test with recorded sounds and restored tables; cleanupTestCase() releases
 * the library before the plant it is connected to. openStation() needs that state and returns the
 * screen once its start-up is over. The other helpers read back what a test left behind: printer
 * files, records and row locks.
 */
#include "support/StationFixture.h"

#include "data/Global_Library.h"
#include "platform/FakeReaderPort.h"
#include "station/screen/TF_ClassificacaoFinal.h"
#include "support/RecordingSoundPlayer.h"
#include "support/StrictWarnings.h"
#include "support/TestPlant.h"

#include <QCheckBox>
#include <QFile>
#include <QSettings>
#include <QTest>
#include <QTimer>
#include <libpq-fe.h>

StationFixture::StationFixture() = default;

StationFixture::~StationFixture()
{
    // Covers a run whose cleanupTestCase() slot was not reached; a second call finds the pointers
    // empty and does nothing.
    cleanupTestCase();
}

bool StationFixture::initTestCase(const QStringList& keptTables)
{
    if (!m_folder.isValid())
        return false;
    const QByteArray folder = QFile::encodeName(m_folder.path());
    qputenv("TMPDIR", folder);
    // The reader's settings (PORT.INI) stay in the test's folder.
    qputenv("XDG_CONFIG_HOME", folder);
    // So does the station's settings file: none until a test writes it.
    m_settingsPath = m_folder.filePath(QStringLiteral("station.ini"));
    qputenv("KOLMA_SETTINGS", QFile::encodeName(m_settingsPath));
    qputenv("ClientName", "ESTACAO01");
    m_plant = std::make_unique<TestPlant>();
    m_library = m_plant->openLibrary();
    m_plant->keepTables(keptTables);
    // Asked of the server rather than of the local clock, so the dates agree with the CURRENT_DATE
    // that the tests' SQL uses.
    m_today = m_plant->scalar(QStringLiteral("SELECT to_char(CURRENT_DATE, 'DDMMYYYY')")).toString();
    m_yesterday = m_plant->scalar(QStringLiteral("SELECT to_char(CURRENT_DATE - 1, 'DDMMYYYY')")).toString();
    return true;
}

void StationFixture::init()
{
    failOnUnexpectedWarnings();
    // The station's sender meets the test plant's unreachable traceability service in every test
    // that saves; its outage warnings are the hand-off tests' business.
    tolerateServiceOutages(true);
    m_sounds = std::make_unique<RecordingSoundPlayer>();
}

void StationFixture::cleanup()
{
    m_sounds.reset();
    m_plant->restoreTables(); // each test starts from the same rows
}

void StationFixture::cleanupTestCase()
{
    m_sounds.reset();
    if (m_library) {
        // Global_Library does not own the library, so it is cleared before the object goes.
        Global_Library = nullptr;
        m_library.reset();
    }
    m_plant.reset();
}

QString StationFixture::printerFile(const QString& port) const
{
    return m_folder.filePath(port + QStringLiteral(".prn"));
}

QByteArray StationFixture::printed(const QString& port) const
{
    QFile f(printerFile(port));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList StationFixture::saveTables()
{
    return {QStringLiteral("kolma_pec.registro_abate"), QStringLiteral("kolma_pec.parametros"),
            QStringLiteral("kolma_pec.carcaca_pesagem"), QStringLiteral("kolma_pec.historico_anomalia"),
            QStringLiteral("kolma_pec.registro_abate_ocorrencia")};
}

QString StationFixture::record(int id, const QString& columns) const
{
    // concat_ws leaves out null columns, which shifts the later values; a caller that needs fixed
    // positions wraps them in coalesce.
    return m_plant
        ->scalar(QStringLiteral("SELECT concat_ws('|', %1) FROM kolma_pec.registro_abate WHERE "
                                "id_registro_abate = :id")
                     .arg(columns),
                 {{QStringLiteral("id"), id}})
        .toString();
}

// Tries the lock from a session of its own. NOWAIT turns a lock held elsewhere into an error at
// once, so the status is not PGRES_TUPLES_OK. No transaction is begun, so the locks end with the
// statement. A failed connection or an empty id list also gives false.
bool StationFixture::recordsFree(const QList<int>& ids) const
{
    // Another workstation's session, as a station saving one of these records takes it: at once.
    const QByteArray info = (m_plant->serverName() + QStringLiteral(" user=") +
                             qEnvironmentVariable("PGUSER", QStringLiteral("postgres")))
                                .toUtf8();
    PGconn* c = PQconnectdb(info.constData());
    QStringList lista;
    for (int id : ids)
        lista << QString::number(id);
    const QByteArray sql =
        QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM kolma_pec.registro_abate WHERE "
                       "id_registro_abate IN (%1) FOR NO KEY UPDATE NOWAIT) t")
            .arg(lista.join(QLatin1Char(',')))
            .toUtf8();
    PGresult* r = PQexec(c, sql.constData());
    const bool livres = PQresultStatus(r) == PGRES_TUPLES_OK;
    PQclear(r);
    PQfinish(c);
    return livres;
}

void StationFixture::writeSettings(const QMap<QString, QString>& ports,
                                   const QMap<QString, QString>& otherKeys) const
{
    // QSettings keeps the keys a file already has, so the old file goes first.
    QFile::remove(m_settingsPath);
    QSettings ini(m_settingsPath, QSettings::IniFormat);
    for (const char* printer : {"LPT1", "LPT2"})
        ini.setValue(QStringLiteral("ports/") + QLatin1String(printer), printerFile(QLatin1String(printer)));
    // Written after the defaults, so an entry for LPT1 or LPT2 replaces its printer file.
    for (auto it = ports.begin(); it != ports.end(); ++it)
        ini.setValue(QStringLiteral("ports/") + it.key(), it.value());
    for (auto it = otherKeys.begin(); it != otherKeys.end(); ++it)
        ini.setValue(it.key(), it.value());
    ini.sync();
}

std::unique_ptr<TF_ClassificacaoFinal> StationFixture::openStation()
{
    return openStation(Opening());
}

std::unique_ptr<TF_ClassificacaoFinal> StationFixture::openStation(const Opening& opening)
{
    qputenv("ClientName", opening.workstation);
    m_library->SetEmpresa(opening.company);
    auto form = std::make_unique<TF_ClassificacaoFinal>();
    if (opening.fakeReader)
        form->setComPortLeitor(std::make_unique<FakeReaderPort>());
    if (opening.beforeShow)
        opening.beforeShow(*form);
    form->show();
    if (!QTest::qWaitFor([&] { return form->inicioConcluido(); }, 15000))
        qFatal("the station's start-up did not end");
    if (opening.waitForF9) {
        {
            // The blocker lives for this inner block only, so the check box signals normally again
            // once the test has the screen.
            const QSignalBlocker quiet(form->CheckBoxEtiqueta);
            form->CheckBoxEtiqueta->setChecked(false);
        }
        form->TimerFocoAutomatico->stop();
    }
    return form;
}
