#pragma once

#include <QList>
#include <QString>

class QTextStream;

// The plant a save benchmark runs on (a database that db/create-plant.sh built with --demo), set
// up as the superuser of PG*: company 1 with the half order off and, as the demo runs it,
// cold-chamber addressing into a chamber of the bench's own; new unclassified carcasses of today
// with a weighing each; the end of a day once when asked. Also the few helpers the reports share.
class PlantaBench {
public:
    // The bench's carcasses are badges kPrimeiroCracha + 1, + 2, ... of today's first lot.
    static constexpr int kPrimeiroCracha = 5000;
    // The address the runs as the demo runs it store into: chamber 900, room for a million.
    static const QString kEnderecoBench;

    // libpq connection text for the database, with PGHOST and PGPORT when set.
    static QString connInfo(const QString& banco);
    // The bench's carcasses anew (earlier runs' ones deleted), company 1 configured, the end of
    // the day added once, ECOTRACE's registry URL made urlServico when given; prints one line on
    // the database.
    static void preparar(const QString& banco, int carcacas, bool fimDoDia, bool comoDemo, QTextStream& out,
                         const QString& urlServico = {});

    // The value at fraction p of the sorted values (0 when empty).
    static double percentil(QList<double> valores, double p);
    // Milliseconds with two decimals.
    static QString ms(double valor);
};
