#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class RecordingSoundPlayer;
class TF_ClassificacaoFinal;
class TGlobal_Library;
class TestPlant;

// The lifecycle the station's test executables share, called from their slots of the same names:
// a folder of the test's own (temporary files, the reader's PORT.INI, the settings file named by
// KOLMA_SETTINGS), a private plant with the module's data module on it, the plant's kept tables put
// back and the sounds recorded for each test; and the station screen opened as the module opens it.
// Each test keeps what is its own: tables, ports, what it does before and after the screen opens.
class StationFixture {
public:
    // How a test opens the screen.
    struct Opening {
        int company = 1;
        QByteArray workstation = "ESTACAO01";
        // A stand-in reader port; false: the serial reader the settings map (the input's tests).
        bool fakeReader = true;
        // Reading a badge waits for F9 (unticked quietly: the tick's own notice is the input's
        // business) and the automatic focus stays off.
        bool waitForF9 = true;
        // Runs on the screen before it is shown, which starts it up.
        std::function<void(TF_ClassificacaoFinal&)> beforeShow = {};
    };

    StationFixture();
    ~StationFixture();
    StationFixture(const StationFixture&) = delete;
    StationFixture& operator=(const StationFixture&) = delete;

    // The folder and environment, the plant and its library; keeps these tables' rows for
    // cleanup() to put back. False when the folder could not be made.
    [[nodiscard]] bool initTestCase(const QStringList& keptTables = {});
    // Unexpected warnings fail the test; the station's sounds are recorded, not played.
    void init();
    void cleanup();
    void cleanupTestCase();

    TestPlant& plant() const { return *m_plant; }
    TGlobal_Library& library() const { return *m_library; }
    RecordingSoundPlayer& sounds() const { return *m_sounds; }

    QString folder() const { return m_folder.path(); }
    QString filePath(const QString& name) const { return m_folder.filePath(name); }
    // The file a printer port of the settings writes to: "<port>.prn" in the folder.
    QString printerFile(const QString& port) const;
    const QString& settingsPath() const { return m_settingsPath; }
    // Rewrites the settings file: LPT1 and LPT2 print to their printer files, then these ports
    // map to these devices (LPT1 may go elsewhere), then these other keys ("printer_status/LPT2").
    void writeSettings(const QMap<QString, QString>& ports = {},
                       const QMap<QString, QString>& otherKeys = {}) const;

    // What the printer file of this port holds (empty when there is none).
    QByteArray printed(const QString& port) const;

    // The tables a save writes, with the company's parameters: most tests keep these and more.
    static QStringList saveTables();
    // Columns of a slaughter record, joined by "|".
    QString record(int id, const QString& columns) const;

    // Whether another session can lock these slaughter records right now (no station holds one).
    bool recordsFree(const QList<int>& ids) const;

    // Label dates (ddMMyyyy) of the plant's today and yesterday.
    const QString& today() const { return m_today; }
    const QString& yesterday() const { return m_yesterday; }

    // The screen as the module opens it, once its start-up has run.
    std::unique_ptr<TF_ClassificacaoFinal> openStation(const Opening& opening);
    std::unique_ptr<TF_ClassificacaoFinal> openStation(); // company 1, ESTACAO01, the defaults

private:
    QTemporaryDir m_folder;
    QString m_settingsPath;
    QString m_today;
    QString m_yesterday;
    std::unique_ptr<TestPlant> m_plant;
    std::unique_ptr<TGlobal_Library> m_library;
    std::unique_ptr<RecordingSoundPlayer> m_sounds;
};
