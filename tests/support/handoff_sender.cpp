// A traceability sender alone in a process, for the tests that kill it (SIGKILL) at any point.
//   handoff_sender STATION   reads the session's database, user, password and company from its
//   first four input lines, then sends the plant's queue to the registered service until killed.
#include "trace/EnvioEcoTrace.h"
#include "trace/EnvioEmSegundoPlano.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QTextStream entrada(stdin);
    RemetenteRastreabilidade::Configuracao c;
    c.login.database = entrada.readLine();
    c.login.userName = entrada.readLine();
    c.login.password = entrada.readLine();
    c.login.params.insert(QStringLiteral("DEFAULT COMPANY"), entrada.readLine());
    c.estacao = QString::fromLocal8Bit(argv[1]);
    c.intervaloMs = 20;
    c.primeiraPausa = 0.05;
    c.pausaMaxima = 0.2;
    c.sondaMs = 200;
    c.prazoSegundos = 2;
    EnvioEmSegundoPlano remetente(c, [] { return std::make_unique<EnvioEcoTrace>(); });
    remetente.iniciar();
    return QCoreApplication::exec();
}
