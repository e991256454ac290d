// Fuzz target: arbitrary bytes as the answers of the traceability and grading services, through
// every answer reader (login token, grading answer, failure texts, log reading, barcode answer
// and its query string) and the schedule's unescaping. A reader may refuse the text with an
// AppError; it must never crash, and what it returns keeps its invariants.
//
// The test suite runs it for a few seconds (ctest -R answer_fuzz). A longer run, from the build
// folder:
//   tests/fuzz/answer_fuzz -max_total_time=1800 tests/fuzz/answer_corpus ../tests/fuzz/answer_seeds
#include "data/AppError.h"
#include "trace/JsonWriter.h"
#include "trace/RespostaServico.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
#define CHECK(condition)                                                                                     \
    do {                                                                                                     \
        if (!(condition)) {                                                                                  \
            std::fprintf(stderr, "broken invariant: %s (line %d)\n", #condition, __LINE__);                  \
            std::abort();                                                                                    \
        }                                                                                                    \
    } while (false)

template <typename F> void lendo(F&& f)
{
    try {
        f();
    } catch (const AppError& e) {
        CHECK(!e.message().isEmpty());
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString answer = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    lendo([&] { CHECK(!RespostaServico::token(answer).isNull()); });
    lendo([&] {
        const RespostaServico::QualidadeIA q = RespostaServico::qualidadeIA(answer);
        CHECK(!(q.falha && q.semData));
        CHECK(q.gradingId >= -2147483647LL - 1 && q.gradingId <= 2147483647LL);
    });
    lendo([&] {
        const RespostaServico::CodigoBarras c = RespostaServico::codigoBarras(answer);
        CHECK(c.dataAbate.count(QLatin1Char('/')) >= 2);
    });
    lendo([&] {
        const RespostaServico::ParametrosCodigoBarras p = RespostaServico::parametrosCodigoBarras(answer);
        CHECK(p.consulta.startsWith(QLatin1String("in_dt_abate=")));
        CHECK(p.seq.startsWith(QStringLiteral("Sequência: ")));
    });
    lendo([&] { RespostaServico::textoFalhaRest(QStringLiteral("/x"), 500, answer); });
    lendo([&] { RespostaServico::textoFalhaAutenticacaoIA(401, answer); });

    // These never fail.
    const QString erro = RespostaServico::textoErroHttp(answer);
    CHECK(!answer.isEmpty() || erro.isEmpty());
    CHECK(RespostaServico::textoErroAutenticacao(answer).size() >= 0);
    const RespostaServico::LeituraLog leitura = RespostaServico::leituraLog(answer);
    CHECK(leitura.jsonRetorno.isEmpty() || leitura.jsonRetorno == answer);
    CHECK(!leitura.jsonRetorno.isEmpty() || leitura.mensagem == answer);
    const QString envelope = RespostaServico::envelopeFalha(answer);
    CHECK(envelope.startsWith(QLatin1String("{\"msg\":\"")) &&
          envelope.endsWith(QLatin1String("\",\"success\":false}")));
    // The log reads its own envelope back, whatever the message.
    const RespostaServico::LeituraLog falha = RespostaServico::leituraLog(envelope);
    CHECK(falha.jsonRetorno == envelope && falha.mensagem == answer && !falha.executada);

    // The writer's text always parses back to what was written, and unescaping keeps it JSON.
    const QString quoted = JsonWriter::quoted(answer);
    const QJsonDocument doc = QJsonDocument::fromJson("[" + quoted.toUtf8() + "]");
    CHECK(doc.isArray());
    CHECK(doc.array().at(0).toString() == answer);
    for (const QChar c : quoted)
        CHECK(c.unicode() >= 0x20 && c.unicode() < 0x7F);
    const QJsonDocument plano =
        QJsonDocument::fromJson("[" + RespostaServico::semEscapesUnicode(quoted).toUtf8() + "]");
    CHECK(plano.isArray());
    return 0;
}
