#include "station/save/ConsultaQualidadeEcoTrace.h"

#include "data/AppError.h"
#include "trace/TFMXAutenticacao.h"
#include "trace/TFMXEcoTrace.h"

QualidadeIA::Resposta ConsultaQualidadeEcoTrace::consulta(Connection& c, const QualidadeIA::Pergunta& p)
{
    QualidadeIA::Resposta r;
    int porta = 0;
    try {
        const TFMXAutenticacao autenticacao(c, p.empresa, QStringLiteral("ECOTRACE"), p.idApi);
        bool ok = false;
        porta = autenticacao.PORTA().toInt(&ok);
        if (!ok)
            porta = 0; // the grading service tolerates a URL with a path after the port
    } catch (const AppError& falha) {
        r.falha = falha.message();
        return r;
    }
    try {
        TFMXEcoTrace cliente(QString(), porta);
        cliente.IdApiIntegracao = p.idApi;
        cliente.CodigoEmpresaAutenticacao = p.empresa;
        cliente.setSQLConexao(&c);
        cliente.Identificador = QStringLiteral("Data Abate %1 - Sequêncial %2 - Banda %3")
                                    .arg(p.dataAbate.toString(QStringLiteral("dd/MM/yyyy")), p.sequencia)
                                    .arg(p.banda);
        cliente.ConsultaSequencialMETODO_IA(p.dataAbate, p.sequencia, p.banda, r.texto);
    } catch (const AppError&) {
        // Any failure of the call: no answer, as with the service down.
        r.texto.clear();
    }
    return r;
}
