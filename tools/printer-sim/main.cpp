// Stands in for a network label printer (raw TCP, like port 9100): listens on 127.0.0.1, appends
// every byte it receives to --out, and answers the host status query (~HS) as a ZPL printer does.
// Its state comes from --mode or, when given, from the first word of --control (read again every
// 100 ms), so a test or the demo can change it while it runs:
//   ok          prints (stores) everything
//   paper-out, ribbon-out, head-open, pause
//               reports that in its status answer, still stores what it gets
//   stall       accepts connections but never reads nor answers
//   refuse      stops listening: connections are refused
//
//   kolma-printer-sim --port 9101 --out .work/printer2.prn [--control .work/printer2.mode]
//   echo paper-out > .work/printer2.mode
#include <QCoreApplication>
#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {
QByteArray resposta(const QString& modo)
{
    const char papel = modo == QLatin1String("paper-out") ? '1' : '0';
    const char pausa = modo == QLatin1String("pause") ? '1' : '0';
    const char cabeca = modo == QLatin1String("head-open") ? '1' : '0';
    const char fita = modo == QLatin1String("ribbon-out") ? '1' : '0';
    QByteArray r;
    r += "\x02"
         "030,";
    r += papel;
    r += ',';
    r += pausa;
    r += ",1245,000,0,0,0,000,0,0,0\x03\r\n";
    r += "\x02"
         "001,0,";
    r += cabeca;
    r += ',';
    r += fita;
    r += ",0,2,4,0,00000000,1,000\x03\r\n";
    r += "\x02"
         "1234,0\x03\r\n";
    return r;
}

class Simulador : public QObject {
public:
    Simulador(quint16 porta, QString saida, QString modo, QString controle)
        : m_porta(porta), m_saida(std::move(saida)), m_modo(std::move(modo)), m_controle(std::move(controle))
    {
        connect(&m_servidor, &QTcpServer::newConnection, this, &Simulador::conexao);
        connect(&m_relogio, &QTimer::timeout, this, &Simulador::lerControle);
        m_relogio.start(100);
        lerControle();
        aplicar();
    }

    quint16 porta() const { return m_servidor.isListening() ? m_servidor.serverPort() : m_porta; }

private:
    void lerControle()
    {
        if (m_controle.isEmpty())
            return;
        QFile f(m_controle);
        if (!f.open(QIODevice::ReadOnly))
            return;
        const QString modo = QString::fromUtf8(f.readAll()).section(QLatin1Char('\n'), 0, 0).trimmed();
        if (!modo.isEmpty() && modo != m_modo) {
            m_modo = modo;
            aplicar();
        }
    }

    void aplicar()
    {
        if (m_modo == QLatin1String("refuse")) {
            if (m_servidor.isListening()) {
                m_porta = m_servidor.serverPort();
                m_servidor.close();
            }
            return;
        }
        if (!m_servidor.isListening() && !m_servidor.listen(QHostAddress::LocalHost, m_porta)) {
            std::fprintf(stderr, "kolma-printer-sim: %s\n", qPrintable(m_servidor.errorString()));
            QCoreApplication::exit(1);
            return;
        }
        m_porta = m_servidor.serverPort();
    }

    void conexao()
    {
        while (QTcpSocket* s = m_servidor.nextPendingConnection()) {
            if (m_modo == QLatin1String("stall")) {
                connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
                // Takes nothing more than the kernel already holds.
                s->setReadBufferSize(1);
                s->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 1024);
                continue;
            }
            // Each connection keeps its own leftover: a socket's address is reused by later ones.
            auto pendente = std::make_shared<QByteArray>();
            connect(s, &QTcpSocket::readyRead, this, [this, s, pendente] { receber(s, *pendente); });
            connect(s, &QTcpSocket::disconnected, this, [this, s, pendente] {
                receber(s, *pendente);
                // A "~" or "~H" held back for a status query that never came is the job's end.
                guardar(*pendente);
                pendente->clear();
                s->deleteLater();
            });
            receber(s, *pendente);
        }
    }

    void receber(QTcpSocket* s, QByteArray& pendente)
    {
        pendente += s->readAll();
        // A query split across reads waits for its end; the rest is the job's bytes.
        while (true) {
            const qsizetype i = pendente.indexOf("~HS");
            if (i < 0)
                break;
            guardar(pendente.left(i));
            qsizetype fim = i + 3;
            while (fim < pendente.size() && (pendente.at(fim) == '\r' || pendente.at(fim) == '\n'))
                ++fim;
            pendente.remove(0, fim);
            if (s->state() == QAbstractSocket::ConnectedState)
                s->write(resposta(m_modo));
        }
        const qsizetype guarda = pendente.endsWith("~H") ? 2 : pendente.endsWith('~') ? 1 : 0;
        guardar(pendente.left(pendente.size() - guarda));
        pendente.remove(0, pendente.size() - guarda);
    }

    void guardar(const QByteArray& bytes)
    {
        if (bytes.isEmpty())
            return;
        QFile f(m_saida);
        if (f.open(QIODevice::Append))
            f.write(bytes);
    }

    QTcpServer m_servidor;
    QTimer m_relogio;
    quint16 m_porta;
    QString m_saida;
    QString m_modo;
    QString m_controle;
};

QString argumento(const QStringList& args, const QString& nome, const QString& padrao = {})
{
    const qsizetype i = args.indexOf(nome);
    return i >= 0 && i + 1 < args.size() ? args.at(i + 1) : padrao;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString saida = argumento(args, QStringLiteral("--out"));
    if (saida.isEmpty()) {
        std::fprintf(stderr,
                     "usage: %s --out FILE [--port N] [--port-file FILE] [--mode MODE] [--control FILE]\n",
                     argv[0]);
        return 2;
    }
    bool ok = false;
    const uint porta = argumento(args, QStringLiteral("--port"), QStringLiteral("0")).toUInt(&ok);
    if (!ok || porta > 65535) {
        std::fprintf(stderr, "kolma-printer-sim: invalid --port\n");
        return 2;
    }
    Simulador sim(quint16(porta), saida, argumento(args, QStringLiteral("--mode"), QStringLiteral("ok")),
                  argumento(args, QStringLiteral("--control")));
    // The port actually taken, for callers that asked for any free one.
    const QString arquivoPorta = argumento(args, QStringLiteral("--port-file"));
    if (!arquivoPorta.isEmpty()) {
        QFile f(arquivoPorta + QStringLiteral(".tmp"));
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            f.write(QByteArray::number(sim.porta()) + '\n');
            f.close();
            QFile::remove(arquivoPorta);
            f.rename(arquivoPorta);
        }
    }
    return app.exec();
}
