#pragma once

#include <QString>
#include <QStringList>

class Connection;

// The plant database's version: the last change of db/sqitch deployed on it. A station works only
// with the version it was built with; any other, older or newer, is refused at connection time
// with a message naming both, before a statement can fail on a missing object.
class VersaoBanco {
public:
    // The changes of the plan this station was built with, in order; the last is the one it needs.
    static const QStringList& conhecidas();
    static QString exigida() { return conhecidas().constLast(); }

    // Empty when the plant is at the version this station needs, else what the operator is told.
    static QString mensagem(const QString& encontrada);

    // One statement on a session that holds KOLMA_USER; throws DbError with mensagem() when the
    // versions differ. A plant without the version routine is at the first version.
    static void verificar(Connection& connection);
};
