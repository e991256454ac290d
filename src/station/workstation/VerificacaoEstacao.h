#pragma once

#include <QList>
#include <QString>

class Connection;

// What a station needs to work, checked without its screen, as the station would meet it: the
// server and login, the role password, the plant's version, the workstation's row, its printers
// and reader, the two services and the hand-off queue. Every call is bounded; nothing secret is
// put into a result. For plant IT over SSH and for monitoring (the launcher's --check).
class VerificacaoEstacao {
public:
    struct Resultado {
        QString item; // what was checked ("servidor", "impressora 1 (LPT1)"…)
        bool ok = false;
        QString detalhe;  // what was found, or why it failed
        QString correcao; // how to fix it (empty when ok)
    };

    // settings: the host's NAME=value connection settings, as DBSyncXE takes them.
    explicit VerificacaoEstacao(QString settings);
    QList<Resultado> executar();

    // One line a result: "ok    item: detail" or "falha item: detail — fix".
    static QString texto(const QList<Resultado>& resultados);

private:
    void banco(Connection& c, int empresa, QList<Resultado>& r);
    void dispositivos(Connection& c, int empresa, const QString& estacao, QList<Resultado>& r);
    void servicos(Connection& c, int empresa, QList<Resultado>& r);

    QString m_settings;
};
