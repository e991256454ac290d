// The station as it runs: a host that loads the station library as kolma-station does, opens the
// station screen on a plant database that db/create-plant.sh built (--demo, optionally
// --history-days) and reads reader packets from a pseudo-terminal of its own, mapped to COM1.
// A writer thread writes today's labels of the bench's carcasses (half A, then half B of each),
// each as soon as the station is ready again after the previous one (closed loop), and takes:
//
//   packet to commit: from just before the packet's write to the moment a second connection
//       (LISTEN, its own libpq session and thread) receives the notification that a trigger the
//       bench adds to REGISTRO_ABATE sends when the half's classified flag changes; the server
//       delivers it when the station's transaction commits;
//   packet to ready: to the first moment after that commit when the GUI thread is about to wait
//       for events again (QAbstractEventDispatcher::aboutToBlock, no modal window open): the save,
//       the labels, the lists and the repaint are done.
//
//   bench_station DBNAME [N] [--end-of-day] [--as-demo] [--pace MS] [--handoff URL] [--no-sound]
//                 [--library PATH]
//
// N carcasses (default 300, so 2N packets). --as-demo runs company 1 as the demo does (addressing
// and occurrences on), storing into the bench's own chamber, which the set-up makes the first
// address of the station's list (the screen's default); --end-of-day and the carcasses are
// bench_save's set-up. --pace MS writes a packet no sooner than MS ms after the previous one.
// --handoff URL makes URL ECOTRACE's registry URL (the demo plant names 127.0.0.1:18080), for a
// kolma-service-sim of the run's own; the station queues each save's hand-off and sends it.
// The sounds are the demo's files (share/sounds); --no-sound leaves them out, so the station beeps.
// A message the station shows (a modal window) is closed by the bench and counted; a packet
// without a commit is counted as refused with the message's text.
//
// libpq environment: PGHOST, PGPORT, PGUSER/PGPASSWORD of a superuser for the set-up and the
// listening session; KOLMA_DEMO_PASSWORD for "operador", KOLMA_ROLE_PASSWORD for the station's role.
#include "PlantaBench.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLibrary>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <libpq-fe.h>
#include <mutex>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/select.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

#ifndef KOLMA_STATION_LIBRARY
#define KOLMA_STATION_LIBRARY "libClassificacaoFinal.so"
#endif
#ifndef KOLMA_SOURCE_DIR
#define KOLMA_SOURCE_DIR "."
#endif

namespace {
using DBSyncXEFn = void (*)(std::intptr_t, std::intptr_t, const char*);
using SetEmpresaFn = void (*)(double);
using ExStationFn = void (*)(std::intptr_t, std::uint8_t);
using LibExitFn = void (*)();
using LastErrorFn = const char* (*)();

// One clock for every thread: the writer, the listening session and the GUI thread.
qint64 agoraNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct Pacote {
    int carcaca = 0;
    char banda = 'A';
    qint64 id = 0;         // ID_REGISTRO_ABATE
    qint64 escritoNs = -1; // just before the write to the pseudo-terminal
    qint64 chegadaNs = -1; // the GUI thread woken by a socket (the reader's port) after the write
    qint64 commitNs = -1;  // the commit's notification received
    qint64 prontoNs = -1;  // the GUI thread idle again after it
    QStringList mensagens; // messages the station showed for it
    // The GUI thread's time on a CPU and waiting for one (scheduler's counters) at arrival,
    // commit and ready: the rest of the wall time it waited for the server or a file.
    qint64 cpuNs[3] = {-1, -1, -1};
    qint64 filaNs[3] = {-1, -1, -1};
    bool recusado() const { return commitNs < 0; }
};

// What the three threads share. The GUI thread tells when it is about to wait for events (and
// when a message is open), the listening session when a commit arrived, the writer waits for both.
class Estado {
public:
    std::mutex mutex;
    std::condition_variable mudou;
    Pacote* atual = nullptr;                   // the packet in flight
    std::atomic<bool> bloqueada{false};        // the GUI thread waits for events (no event delivered since)
    std::atomic<bool> esperandoChegada{false}; // the packet written, not yet read
    qint64 inicioBloqueioNs = 0;
    bool aguardandoPronto = false; // the commit arrived while the GUI thread was busy
    bool mensagemVista = false;    // a message was shown for the packet in flight
    qint64 ociosaAposMensagemNs = -1;
    QStringList mensagensInicio; // messages shown before the first packet
    bool estacaoPronta = false;  // the GUI thread went idle once after the station opened
    std::atomic<bool> parar{false};
};

Estado estado;
Qt::HANDLE threadGui = nullptr;
QByteArray schedstatGui; // /proc/self/task/<GUI thread>/schedstat

enum Marco { Chegada, Commit, Pronto };

// The GUI thread's time on a CPU and time runnable but waiting for one, so far.
void marcarCpu(Pacote& p, Marco marco)
{
    const int fd = open(schedstatGui.constData(), O_RDONLY);
    if (fd < 0)
        return;
    char texto[128] = {};
    const ssize_t lidos = read(fd, texto, sizeof texto - 1);
    close(fd);
    if (lidos <= 0)
        return;
    char* fim = nullptr;
    p.cpuNs[marco] = std::strtoll(texto, &fim, 10);
    p.filaNs[marco] = std::strtoll(fim, nullptr, 10);
}

// The host's application: every event the GUI thread handles marks it busy.
class AplicacaoBench : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (QThread::currentThreadId() == threadGui && (estado.bloqueada || estado.esperandoChegada)) {
            const qint64 agora = agoraNs();
            const std::lock_guard<std::mutex> trava(estado.mutex);
            estado.bloqueada = false;
            // The packet's arrival: the first socket the GUI thread handles after the write.
            if (event->type() == QEvent::SockAct && estado.esperandoChegada && estado.atual) {
                estado.atual->chegadaNs = agora;
                marcarCpu(*estado.atual, Chegada);
                estado.esperandoChegada = false;
            }
        }
        return QApplication::notify(receiver, event);
    }
};

QString textoMensagem(QWidget* janela)
{
    if (auto* caixa = qobject_cast<QMessageBox*>(janela))
        return caixa->text().simplified();
    QStringList textos;
    const QList<QLabel*> rotulos = janela->findChildren<QLabel*>();
    for (const QLabel* rotulo : rotulos) {
        if (rotulo->isVisible() && !rotulo->text().trimmed().isEmpty())
            textos << rotulo->text().simplified();
    }
    return textos.isEmpty() ? janela->windowTitle() : textos.join(QStringLiteral(" / "));
}

// The GUI thread is about to wait for events. A modal window open is a message: the bench takes
// its text and closes it as an operator would (Cancel, Esc); otherwise the station is idle.
QPointer<QWidget> modalFechando;
void aoBloquear()
{
    const qint64 agora = agoraNs();
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (modalFechando == modal)
            return;
        modalFechando = modal;
        const QString texto = textoMensagem(modal);
        {
            const std::lock_guard<std::mutex> trava(estado.mutex);
            if (estado.atual) {
                estado.atual->mensagens << texto;
                estado.mensagemVista = true;
            } else {
                estado.mensagensInicio << texto;
            }
        }
        QTimer::singleShot(0, modal, [modal] {
            if (auto* dialogo = qobject_cast<QDialog*>(modal))
                dialogo->reject();
            else
                modal->close();
        });
        return;
    }
    const std::lock_guard<std::mutex> trava(estado.mutex);
    estado.bloqueada = true;
    estado.inicioBloqueioNs = agora;
    estado.estacaoPronta = true;
    if (estado.atual && estado.aguardandoPronto) {
        estado.atual->prontoNs = agora;
        marcarCpu(*estado.atual, Pronto);
        estado.aguardandoPronto = false;
    } else if (estado.atual && estado.mensagemVista && estado.atual->commitNs < 0) {
        estado.ociosaAposMensagemNs = agora;
    }
    estado.mudou.notify_all();
}

PGconn* conectarAdmin(const QString& banco)
{
    QString info = PlantaBench::connInfo(banco);
    info += QStringLiteral(" user=") + qEnvironmentVariable("PGUSER", QStringLiteral("postgres"));
    PGconn* conexao = PQconnectdb(info.toUtf8().constData());
    if (PQstatus(conexao) != CONNECTION_OK) {
        const std::string erro = PQerrorMessage(conexao);
        PQfinish(conexao);
        throw std::runtime_error("listening session: " + erro);
    }
    return conexao;
}

void executar(PGconn* conexao, const char* sql)
{
    PGresult* r = PQexec(conexao, sql);
    const ExecStatusType status = PQresultStatus(r);
    const std::string erro = PQresultErrorMessage(r);
    PQclear(r);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw std::runtime_error(std::string(sql).substr(0, 60) + "...: " + erro);
}

// On the bench's database only: each change of a half's classified flag is announced at the commit.
const char kGatilho[] =
    "CREATE OR REPLACE FUNCTION kolma_pec.bench_notifica_classificacao() RETURNS trigger LANGUAGE plpgsql "
    "AS $$ BEGIN PERFORM pg_notify('bench_commit', NEW.id_registro_abate::text || ' ' || "
    "CASE WHEN NEW.classificado IS DISTINCT FROM OLD.classificado THEN 'A' ELSE '' END || "
    "CASE WHEN NEW.classificado_banda_b IS DISTINCT FROM OLD.classificado_banda_b THEN 'B' ELSE '' END); "
    "RETURN NULL; END $$;"
    "CREATE OR REPLACE TRIGGER bench_notifica_classificacao AFTER UPDATE ON kolma_pec.registro_abate "
    "FOR EACH ROW WHEN (NEW.classificado IS DISTINCT FROM OLD.classificado OR "
    "NEW.classificado_banda_b IS DISTINCT FROM OLD.classificado_banda_b) "
    "EXECUTE FUNCTION kolma_pec.bench_notifica_classificacao()";

// The second connection: timestamps each commit's notification as it arrives.
void escutar(PGconn* conexao)
{
    const int socket = PQsocket(conexao);
    while (!estado.parar.load()) {
        fd_set leitura;
        FD_ZERO(&leitura);
        FD_SET(socket, &leitura);
        timeval espera{0, 100000};
        if (select(socket + 1, &leitura, nullptr, nullptr, &espera) <= 0)
            continue;
        const qint64 chegada = agoraNs();
        if (!PQconsumeInput(conexao))
            return;
        while (PGnotify* aviso = PQnotifies(conexao)) {
            const QStringList partes = QString::fromLatin1(aviso->extra).split(QLatin1Char(' '));
            PQfreemem(aviso);
            const std::lock_guard<std::mutex> trava(estado.mutex);
            Pacote* p = estado.atual;
            if (!p || partes.size() < 2 || partes.at(0).toLongLong() != p->id ||
                !partes.at(1).contains(QLatin1Char(p->banda)) || p->commitNs >= 0)
                continue;
            p->commitNs = chegada;
            marcarCpu(*p, Commit);
            // Idle already: the wait began after the save's event, hence after its commit.
            if (estado.bloqueada && estado.inicioBloqueioNs >= p->escritoNs) {
                p->prontoNs = estado.inicioBloqueioNs;
                marcarCpu(*p, Pronto);
            } else
                estado.aguardandoPronto = true;
            estado.mudou.notify_all();
        }
    }
}

// The reader: writes each packet when the station is ready for it, as a reader on COM1 would.
void escrever(int mestre, QList<Pacote>& pacotes, const QString& data, int ritmoMs)
{
    const auto aguardar = [](const auto& condicao, int ms) {
        std::unique_lock<std::mutex> trava(estado.mutex);
        return estado.mudou.wait_for(trava, std::chrono::milliseconds(ms), condicao);
    };
    // The station open and idle, then a second for what its start-up left (timers, lists).
    aguardar([] { return estado.estacaoPronta; }, 60000);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    qint64 ultimaEscrita = 0;
    int semResposta = 0;
    for (Pacote& p : pacotes) {
        if (estado.parar.load())
            break;
        if (ritmoMs > 0) {
            const qint64 proxima = ultimaEscrita + qint64(ritmoMs) * 1000000;
            const qint64 falta = proxima - agoraNs();
            if (falta > 0)
                std::this_thread::sleep_for(std::chrono::nanoseconds(falta));
        }
        char descarte[256];
        while (read(mestre, descarte, sizeof descarte) > 0) {
        } // what the station may send back to the reader
        const QByteArray bytes =
            QByteArray::number(PlantaBench::kPrimeiroCracha + p.carcaca) + data.toLatin1() + p.banda + '\r';
        {
            const std::lock_guard<std::mutex> trava(estado.mutex);
            estado.atual = &p;
            estado.aguardandoPronto = false;
            estado.mensagemVista = false;
            estado.ociosaAposMensagemNs = -1;
            p.escritoNs = agoraNs();
            estado.esperandoChegada = true;
        }
        ultimaEscrita = p.escritoNs;
        if (write(mestre, bytes.constData(), size_t(bytes.size())) != bytes.size())
            p.mensagens << QStringLiteral("write to the pseudo-terminal failed");
        // Ready again after the commit, or idle after a message without one (a short grace for a
        // commit's notification still on its way).
        const bool ociosa =
            aguardar([&p] { return p.prontoNs >= 0 || estado.ociosaAposMensagemNs >= 0; }, 10000);
        if (ociosa && p.prontoNs < 0 && aguardar([&p] { return p.commitNs >= 0; }, 200))
            aguardar([&p] { return p.prontoNs >= 0; }, 10000);
        {
            const std::lock_guard<std::mutex> trava(estado.mutex);
            if (p.commitNs < 0 && p.mensagens.isEmpty())
                p.mensagens << QStringLiteral("no commit within 10 s");
            if (p.prontoNs < 0)
                p.prontoNs = estado.ociosaAposMensagemNs >= 0 ? estado.ociosaAposMensagemNs : agoraNs();
            estado.atual = nullptr;
            estado.esperandoChegada = false;
        }
        // A station that reads nothing ends the run.
        semResposta = p.commitNs < 0 && p.mensagens.size() == 1 &&
                              p.mensagens.first().startsWith(QStringLiteral("no commit"))
                          ? semResposta + 1
                          : 0;
        if (semResposta == 3)
            break;
    }
}

// The station's installation settings in a folder of the bench's own: printers on files, the
// reader on the pseudo-terminal, the demo's sounds, the role password in a file.
void configurarInstalacao(const QTemporaryDir& pasta, const QString& leitor, bool semSom)
{
    const QString arquivo = pasta.filePath(QStringLiteral("station.ini"));
    QSettings ini(arquivo, QSettings::IniFormat);
    for (const char* porta : {"LPT1", "LPT2", "LPT3", "PRN", "TSPRN"})
        ini.setValue(QStringLiteral("ports/") + QLatin1String(porta),
                     pasta.filePath(QLatin1String(porta) + QStringLiteral(".prn")));
    ini.setValue(QStringLiteral("ports/COM1"), leitor);
    // Without sound files the station beeps (nothing to play, no helper process).
    ini.setValue(QStringLiteral("sounds/ok"),
                 semSom ? QString() : QStringLiteral(KOLMA_SOURCE_DIR "/share/sounds/Ok.wav"));
    ini.setValue(QStringLiteral("sounds/erro"),
                 semSom ? QString() : QStringLiteral(KOLMA_SOURCE_DIR "/share/sounds/Erro.wav"));
    const QByteArray senhaPapel = qgetenv("KOLMA_ROLE_PASSWORD");
    if (!senhaPapel.isEmpty()) {
        const QString senhaArquivo = pasta.filePath(QStringLiteral("role_password"));
        QFile senha(senhaArquivo);
        if (!senha.open(QIODevice::WriteOnly) ||
            !senha.setPermissions(QFile::ReadOwner | QFile::WriteOwner) || senha.write(senhaPapel) < 0)
            throw std::runtime_error("cannot write the role password file");
        ini.setValue(QStringLiteral("database/role_password_file"), senhaArquivo);
        qunsetenv("KOLMA_ROLE_PASSWORD");
    }
    ini.sync();
    if (ini.status() != QSettings::NoError)
        throw std::runtime_error("cannot write the station's settings");
    QFile::setPermissions(arquivo, QFile::ReadOwner | QFile::WriteOwner);
    qputenv("KOLMA_SETTINGS", QFile::encodeName(arquivo));
    // The reader's PORT.INI and the label dialogs' one stay in the folder too.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(pasta.filePath(QStringLiteral("config"))));
    qputenv("ClientName", "ESTACAO01");
    if (!QDir::setCurrent(pasta.path()))
        throw std::runtime_error("cannot enter the bench's folder");
}

// The pseudo-terminal's reader side, raw as a serial port, and the station's device path.
int abrirLeitor(QString& escravo)
{
    const int mestre = posix_openpt(O_RDWR | O_NOCTTY);
    if (mestre < 0 || grantpt(mestre) != 0 || unlockpt(mestre) != 0)
        throw std::runtime_error("no pseudo-terminal");
    char nome[256] = {};
    if (ptsname_r(mestre, nome, sizeof nome) != 0)
        throw std::runtime_error("no pseudo-terminal name");
    escravo = QString::fromLocal8Bit(nome);
    const int fd = open(nome, O_RDWR | O_NOCTTY);
    if (fd >= 0) {
        termios modo{};
        if (tcgetattr(fd, &modo) == 0) {
            cfmakeraw(&modo);
            tcsetattr(fd, TCSANOW, &modo);
        }
        close(fd);
    }
    fcntl(mestre, F_SETFL, fcntl(mestre, F_GETFL) | O_NONBLOCK);
    return mestre;
}

struct Etiquetas {
    qint64 etiquetas = 0;
    qint64 bytes = 0;
};

Etiquetas contarEtiquetas(const QString& arquivo)
{
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray dados = f.readAll();
    return {dados.count("^XA"), dados.size()};
}

QList<Pacote> pacotesDaPlanta(PGconn* conexao, int carcacas)
{
    PGresult* r =
        PQexec(conexao, "SELECT sequencia_abate - 5000, id_registro_abate FROM kolma_pec.registro_abate "
                        "WHERE data_abate = CURRENT_DATE AND codigo_empresa = 1 AND cracha LIKE '5%' "
                        "ORDER BY sequencia_abate");
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const std::string erro = PQresultErrorMessage(r);
        PQclear(r);
        throw std::runtime_error("the bench's carcasses: " + erro);
    }
    QList<Pacote> pacotes;
    for (int i = 0; i < PQntuples(r); ++i) {
        const int carcaca = std::atoi(PQgetvalue(r, i, 0));
        if (carcaca < 1 || carcaca > carcacas)
            continue;
        for (const char banda : {'A', 'B'}) {
            Pacote p;
            p.carcaca = carcaca;
            p.banda = banda;
            p.id = std::atoll(PQgetvalue(r, i, 1));
            pacotes << p;
        }
    }
    PQclear(r);
    return pacotes;
}

QString valorUnico(PGconn* conexao, const char* sql)
{
    PGresult* r = PQexec(conexao, sql);
    QString valor = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1
                        ? QString::fromUtf8(PQgetvalue(r, 0, 0))
                        : QString();
    PQclear(r);
    return valor;
}
} // namespace

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    QTextStream out(stdout);
    if (args.size() < 2 || args.at(1).startsWith(QLatin1Char('-'))) {
        out << "usage: bench_station DBNAME [N] [--end-of-day] [--as-demo] [--pace MS] [--handoff URL] "
               "[--no-sound] [--library PATH]\n";
        return 2;
    }
    const QString banco = args.at(1);
    int n = 300;
    int ritmoMs = 0;
    bool fimDoDia = false;
    bool comoDemo = false;
    bool semSom = false;
    QString biblioteca = QStringLiteral(KOLMA_STATION_LIBRARY);
    QString urlServico;
    for (int i = 2; i < args.size(); ++i) {
        const QString& a = args.at(i);
        const QString valor = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (a == QLatin1String("--end-of-day")) {
            fimDoDia = true;
        } else if (a == QLatin1String("--as-demo")) {
            comoDemo = true;
        } else if (a == QLatin1String("--pace")) {
            ritmoMs = valor.toInt();
            ++i;
        } else if (a == QLatin1String("--no-sound")) {
            semSom = true;
        } else if (a == QLatin1String("--handoff")) {
            urlServico = valor;
            ++i;
        } else if (a == QLatin1String("--library")) {
            biblioteca = valor;
            ++i;
        } else {
            n = a.toInt();
        }
    }
    if (n <= 0) {
        out << "bench_station: N must be a positive number of carcasses\n";
        return 2;
    }

    // Offscreen without a display; the event dispatcher that waits only when nothing is queued,
    // so that "about to block" means idle (glib's announces it on every pass).
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB"))
        qputenv("QT_NO_GLIB", "1");

    QTemporaryDir pasta;
    PGconn* escuta = nullptr;
    int mestre = -1;
    try {
        if (!pasta.isValid())
            throw std::runtime_error("no temporary folder");
        {
            QTextStream preparo(stdout);
            PlantaBench::preparar(banco, n, fimDoDia, comoDemo, preparo, urlServico);
        }
        escuta = conectarAdmin(banco);
        executar(escuta, kGatilho);
        executar(escuta, "LISTEN bench_commit");
        QString escravo;
        mestre = abrirLeitor(escravo);
        configurarInstalacao(pasta, escravo, semSom);
    } catch (const std::exception& erro) {
        out << "bench_station: " << erro.what() << "\n";
        if (escuta)
            PQfinish(escuta);
        return 1;
    }
    QList<Pacote> pacotes = pacotesDaPlanta(escuta, n);
    const QString data = valorUnico(escuta, "SELECT to_char(CURRENT_DATE, 'DDMMYYYY')");

    AplicacaoBench app(argc, argv);
    threadGui = QThread::currentThreadId();
    schedstatGui = "/proc/self/task/" + QByteArray::number(qint64(gettid())) + "/schedstat";
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &app,
                     &aoBloquear, Qt::DirectConnection);

    QLibrary modulo(biblioteca);
    if (!modulo.load()) {
        out << "bench_station: cannot load " << biblioteca << ": " << modulo.errorString() << "\n";
        return 1;
    }
    auto dbSync = reinterpret_cast<DBSyncXEFn>(modulo.resolve("DBSyncXE"));
    auto setEmpresa = reinterpret_cast<SetEmpresaFn>(modulo.resolve("SetEmpresa"));
    auto exStation = reinterpret_cast<ExStationFn>(modulo.resolve("Ex_F_ClassificacaoFinal"));
    auto libExit = reinterpret_cast<LibExitFn>(modulo.resolve("LibExit"));
    auto ultimoErro = reinterpret_cast<LastErrorFn>(modulo.resolve("KolmaLastError"));
    if (!dbSync || !setEmpresa || !exStation || !libExit || !ultimoErro) {
        out << "bench_station: " << biblioteca << " is not a station library\n";
        return 1;
    }
    const auto falhou = [&](const char* chamada) {
        const QString erro = QString::fromUtf8(ultimoErro());
        if (!erro.isEmpty())
            out << "bench_station: " << chamada << ": " << erro << "\n";
        return !erro.isEmpty();
    };
    const QByteArray configuracao =
        (QStringLiteral("SERVER NAME=") + PlantaBench::connInfo(banco) +
         QStringLiteral("\r\nUSER NAME=operador") + QStringLiteral("\r\nPASSWORD=") +
         qEnvironmentVariable("KOLMA_DEMO_PASSWORD") + QStringLiteral("\r\nDEFAULT COMPANY=1"))
            .toLocal8Bit();
    dbSync(0, 0, configuracao.constData());
    if (falhou("DBSyncXE"))
        return 1;
    setEmpresa(1);
    if (falhou("SetEmpresa"))
        return 1;
    exStation(0, 0);
    if (falhou("Ex_F_ClassificacaoFinal"))
        return 1;

    const qint64 inicio = agoraNs();
    std::thread ouvinte(escutar, escuta);
    std::thread escritor([&] {
        escrever(mestre, pacotes, data, ritmoMs);
        // Done: the station closes as the host closes it, messages first.
        QMetaObject::invokeMethod(
            &app,
            [] {
                QApplication::closeAllWindows();
                QApplication::quit();
            },
            Qt::QueuedConnection);
    });
    QApplication::exec();
    const double segundos = double(agoraNs() - inicio) / 1e9;
    escritor.join();
    estado.parar = true;
    ouvinte.join();
    libExit();
    falhou("LibExit");

    // The report.
    QList<double> commits;
    QList<double> prontos;
    QList<double> commitAPronto;
    QList<double> chegadas;
    QList<double> cpu[2];
    QList<double> fila[2];
    QList<double> servidor[2];
    QList<double> chegadaCommit;
    QList<double> chegadaPronto;
    int recusados = 0;
    int comMensagem = 0;
    int escritos = 0;
    for (const Pacote& p : std::as_const(pacotes)) {
        if (p.escritoNs < 0)
            continue;
        ++escritos;
        if (!p.mensagens.isEmpty())
            ++comMensagem;
        if (p.recusado()) {
            if (++recusados <= 5)
                out << "refused " << p.carcaca << p.banda << ": " << p.mensagens.join(QStringLiteral(" / "))
                    << "\n";
            continue;
        }
        if (!p.mensagens.isEmpty() && comMensagem <= 5)
            out << "message after the commit " << p.carcaca << p.banda << ": "
                << p.mensagens.join(QStringLiteral(" / ")) << "\n";
        commits << double(p.commitNs - p.escritoNs) / 1e6;
        prontos << double(p.prontoNs - p.escritoNs) / 1e6;
        commitAPronto << double(p.prontoNs - p.commitNs) / 1e6;
        if (p.chegadaNs >= 0) {
            chegadas << double(p.chegadaNs - p.escritoNs) / 1e6;
            chegadaCommit << double(p.commitNs - p.chegadaNs) / 1e6;
            chegadaPronto << double(p.prontoNs - p.chegadaNs) / 1e6;
            const qint64 marcos[3] = {p.chegadaNs, p.commitNs, p.prontoNs};
            for (int t = 0; t < 2; ++t) {
                if (p.cpuNs[t] < 0 || p.cpuNs[t + 1] < 0)
                    continue;
                const double naCpu = double(p.cpuNs[t + 1] - p.cpuNs[t]) / 1e6;
                const double naFila = double(p.filaNs[t + 1] - p.filaNs[t]) / 1e6;
                cpu[t] << naCpu;
                fila[t] << naFila;
                servidor[t] << double(marcos[t + 1] - marcos[t]) / 1e6 - naCpu - naFila;
            }
        }
    }
    for (const QString& m : std::as_const(estado.mensagensInicio))
        out << "message at start-up: " << m << "\n";
    const auto ms = [](double v) { return PlantaBench::ms(v); };
    out << "packets written: " << escritos << " of " << pacotes.size() << " in "
        << QString::number(segundos, 'f', 1) << " s"
        << (ritmoMs > 0 ? QStringLiteral(", paced %1 ms").arg(ritmoMs) : QStringLiteral(", back to back"))
        << "\n";
    out << "saves: " << commits.size() << " (" << recusados << " refused; " << comMensagem
        << " with a message)\n";
    out << "packet write to commit (seen by a second connection): median "
        << ms(PlantaBench::percentil(commits, 0.5)) << " ms, p99 "
        << ms(PlantaBench::percentil(commits, 0.99)) << " ms\n";
    out << "packet write to the station ready again: median " << ms(PlantaBench::percentil(prontos, 0.5))
        << " ms, p99 " << ms(PlantaBench::percentil(prontos, 0.99)) << " ms\n";
    out << "packet arrival (the GUI thread woken by the reader's port) to commit: median "
        << ms(PlantaBench::percentil(chegadaCommit, 0.5)) << " ms, p99 "
        << ms(PlantaBench::percentil(chegadaCommit, 0.99)) << " ms (target: median <= 8 ms)\n";
    out << "packet arrival to the station ready again: median "
        << ms(PlantaBench::percentil(chegadaPronto, 0.5)) << " ms, p99 "
        << ms(PlantaBench::percentil(chegadaPronto, 0.99)) << " ms (target: median <= 20 ms)\n";
    out << "write to arrival (pseudo-terminal and wake-up): median "
        << ms(PlantaBench::percentil(chegadas, 0.5)) << " ms, p99 "
        << ms(PlantaBench::percentil(chegadas, 0.99)) << " ms; arrivals seen: " << chegadas.size() << "\n";
    const char* const trechos[2] = {"arrival to commit", "commit to ready"};
    for (int t = 0; t < 2; ++t)
        out << "GUI thread, " << trechos[t] << ": on a CPU median " << ms(PlantaBench::percentil(cpu[t], 0.5))
            << " ms, waiting for a CPU median " << ms(PlantaBench::percentil(fila[t], 0.5))
            << " ms, waiting for the server and files median " << ms(PlantaBench::percentil(servidor[t], 0.5))
            << " ms\n";
    out << "commit to ready (labels, lists, repaint): median "
        << ms(PlantaBench::percentil(commitAPronto, 0.5)) << " ms, p99 "
        << ms(PlantaBench::percentil(commitAPronto, 0.99)) << " ms\n";
    out << "labels on the ports:";
    for (const char* porta : {"LPT1", "LPT2", "LPT3", "PRN", "TSPRN"}) {
        const Etiquetas e = contarEtiquetas(pasta.filePath(QLatin1String(porta) + QStringLiteral(".prn")));
        if (e.bytes > 0)
            out << " " << porta << " " << e.etiquetas << " labels (" << e.bytes << " bytes)";
    }
    out << "\n";
    if (comoDemo)
        out << "halves stored into " << PlantaBench::kEnderecoBench << ": "
            << valorUnico(escuta,
                          "SELECT sum((id_endereco_almoxarifado = 900)::int + "
                          "(id_endereco_almoxarifado_b = 900)::int) FROM kolma_pec.registro_abate "
                          "WHERE data_abate = CURRENT_DATE AND codigo_empresa = 1 AND cracha LIKE '5%'")
            << "\n";
    out << "hand-off queue at the end: "
        << valorUnico(escuta, "SELECT count(*) FILTER (WHERE situacao = 'E') || ' sent, ' || "
                              "count(*) FILTER (WHERE situacao = 'P') || ' waiting' "
                              "FROM kolma_pec.envio_rastreabilidade")
        << "\n";
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    out << "peak memory (max RSS, the station in this process): " << uso.ru_maxrss / 1024 << " MiB\n";
    PQfinish(escuta);
    close(mestre);
    // The library stays loaded: the application object, which ends after it here, still holds
    // connections into it.
    return recusados == 0 && escritos == pacotes.size() ? 0 : 1;
}
