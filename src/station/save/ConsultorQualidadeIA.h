#pragma once

#include "data/Connection.h"
#include "station/save/QualidadeIA.h"

#include <QObject>
#include <functional>
#include <memory>

class QThread;
class TGlobal_Library;

// Asks the grading service on a thread of its own, with its own database session and network
// access, so that the screen keeps painting while the answer is awaited. Lives on the screen's
// thread; answers arrive by a queued signal, numbered as they were asked. One question at a time:
// one asked while another is in hand waits for it (only the newest waits).
class ConsultorQualidadeIA : public QObject {
    Q_OBJECT
public:
    using Fabrica = std::function<std::unique_ptr<QualidadeIA::Consulta>()>;

    ConsultorQualidadeIA(Connection::Login login, Fabrica fabrica, QObject* parent = nullptr);
    // Ends a question in hand (the client gives up its exchange) and waits a little; a thread
    // still running then is left to the library's exit, which waits for it.
    ~ConsultorQualidadeIA() override;

    // Returns the question's number.
    int perguntar(const QualidadeIA::Pergunta& pergunta);

Q_SIGNALS:
    void respondida(int numero, const QString& texto, const QString& falha);

private:
    QThread* m_thread = nullptr;
    QObject* m_trabalho = nullptr; // lives on m_thread

    int m_numero = 0;
};
